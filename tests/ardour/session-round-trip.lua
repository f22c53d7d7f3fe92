-- A session with Skarvel at nine values other than its defaults, saved,
-- then reopened. The first run makes and saves it; between the runs the test
-- gives the saved plug-in state a preset name beyond ASCII and the Chinese
-- display language, which only the plug-in's own page can set; the second run
-- reopens it, checks the values the DAW sees and saves it again.
--   ardour7-lua session-round-trip.lua <session folder> make|reopen
local folder, phase = arg[1], arg[2]
local shared = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "track.lua")

shared.dummy_backend ()

-- The nine values as the DAW holds them (normalised): time 750 ms, sync on,
-- division "1/8D" (the fifth of twelve), feedback 62 %, spread 40 %, mod 25 %,
-- wet 55 %, dry 80 %, bypass on.
local values = {
	Time = (750 - 1) / 1999, Sync = 1, Division = 4 / 11, Feedback = 0.62,
	Spread = 0.4, Mod = 0.25, Wet = 0.55, Dry = 0.8, Bypass = 1,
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
for name, value in pairs (values) do
	if phase == "make" then
		assert (ARDOUR.LuaAPI.set_processor_param (skarvel, index (name), value))
	else
		local got = ARDOUR.LuaAPI.get_processor_param (skarvel, index (name))
		print (name, got, "expected", value)
		if math.abs (got - value) > 1e-4 then wrong = wrong + 1 end
	end
end
assert (wrong == 0, "the reopened session lost values")

Session:save_state ("", false, false, false, false, false)
close_session ()
quit ()
