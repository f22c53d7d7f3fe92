-- A session with Skarvel at nine values other than its defaults, saved,
-- then reopened. The first run checks each control's range, sets the values
-- and saves the session; between the runs the test
-- gives the saved plug-in state a preset name beyond ASCII and the Chinese
-- display language, which only the plug-in's own page can set; the second run
-- reopens it, checks the values the DAW sees and saves it again.
--   ardour7-lua session-round-trip.lua <session folder> make|reopen
local folder, phase = arg[1], arg[2]
local shared = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "track.lua")

shared.dummy_backend ()

-- The nine values in the parameters' own units: time 750 ms, sync on,
-- division "1/8D" (the fifth of twelve), feedback 62 %, spread 40 %, mod 25 %,
-- wet 55 %, dry 80 %, bypass on.
local values = {
	Time = 750, Sync = 1, Division = 4, Feedback = 62,
	Spread = 40, Mod = 25, Wet = 55, Dry = 80, Bypass = 1,
}

-- Each control's range and default as the DAW builds it: the parameter's own.
local ranges = {
	Time = { 1, 2000, 500 }, Sync = { 0, 1, 0 }, Division = { 0, 11, 1 }, Feedback = { 0, 100, 30 },
	Spread = { 0, 100, 0 }, Mod = { 0, 100, 0 }, Wet = { 0, 100, 30 }, Dry = { 0, 100, 100 }, Bypass = { 0, 1, 0 },
}

local skarvel
if phase == "make" then
	assert (create_session (folder, "roundtrip", 48000))
	skarvel = shared.add_skarvel (shared.new_mono (), 0)
else
	assert (load_session (folder, "roundtrip"))
	skarvel = Session:route_by_name ("Mono"):nth_plugin (0)
	assert (not skarvel:isnil (), "Skarvel is not on the reopened track")
end

local plugin = skarvel:to_insert ():plugin (0)
local function index (name) return shared.parameter_index (plugin, name) end

local wrong = 0
if phase == "make" then
	for name, range in pairs (ranges) do
		local control = shared.control (skarvel, name)
		local got = { control:lower (), control:upper (), control:normal () }
		print (name, "runs from", got[1], "to", got[2], "default", got[3])
		for i = 1, 3 do
			if math.abs (got[i] - range[i]) > 1e-3 then wrong = wrong + 1 end
		end
	end
	assert (wrong == 0, "a control's range is not its parameter's own")
end

for name, value in pairs (values) do
	if phase == "make" then
		assert (ARDOUR.LuaAPI.set_processor_param (skarvel, index (name), value))
	else
		local got = ARDOUR.LuaAPI.get_processor_param (skarvel, index (name))
		print (name, got, "expected", value)
		if math.abs (got - value) > 1e-3 then wrong = wrong + 1 end
	end
end
assert (wrong == 0, "the reopened session lost values")

Session:save_state ("", false, false, false, false, false)
close_session ()
quit ()
