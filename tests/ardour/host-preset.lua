-- A host preset of Skarvel saved from the DAW, the values changed, then the
-- preset loaded again: the load returns and the preset's values are back.
--   ardour7-lua host-preset.lua <session folder>
local folder = arg[1]
local shared = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "track.lua")

shared.dummy_backend ()
local session = assert (create_session (folder, "preset", 48000))
local track = shared.new_mono ()

local skarvel = shared.add_skarvel (track, 0)
local plugin = skarvel:to_insert ():plugin (0)

local function index (name) return shared.parameter_index (plugin, name) end

-- In the parameters' own units: milliseconds and per cent.
local preset = { Time = 250, Feedback = 50, Wet = 80 }
local other = { Time = 1000, Feedback = 10, Wet = 20 }

-- The DAW hands parameter changes to the plug-in with the next blocks it
-- processes; a preset saved before then would hold the old values.
local function settle () os.execute ("sleep 0.5") end

for name, value in pairs (preset) do assert (ARDOUR.LuaAPI.set_processor_param (skarvel, index (name), value)) end
settle ()
assert (plugin:save_preset ("Skarvel test preset").valid, "the preset was not saved")
for name, value in pairs (other) do assert (ARDOUR.LuaAPI.set_processor_param (skarvel, index (name), value)) end
settle ()

local record = plugin:preset_by_label ("Skarvel test preset")
assert (record and record.valid, "the saved preset is not listed")
assert (plugin:load_preset (record), "the preset did not load")
print ("the preset loaded")

local wrong = 0
for name, value in pairs (preset) do
	local got = ARDOUR.LuaAPI.get_processor_param (skarvel, index (name))
	print (name, got, "expected", value)
	if math.abs (got - value) > 1e-3 then wrong = wrong + 1 end
end
assert (wrong == 0, "the preset's values did not come back")

close_session ()
quit ()
