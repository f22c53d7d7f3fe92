-- A new track as a user makes one (mono, strict I/O) with an impulse and
-- Skarvel at 250 ms and feedback 50 %, exported as 32-bit float.
--   ardour7-lua mono-track-echoes.lua <session folder> <export folder>
local folder, exports = arg[1], arg[2]
local shared = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "track.lua")

shared.dummy_backend ()
local session = assert (create_session (folder, "echoes", 48000))

local track = shared.new_mono ()
track:set_strict_io (true)

local impulse = ARDOUR.LuaAPI.new_luaproc (Session, "Skarvel Test Impulse")
assert (not impulse:isnil (), "the impulse script is not installed")
assert (track:add_processor_by_index (impulse, 0, nil, true) == 0)

local skarvel = shared.add_skarvel (track, 1)

local plugin = skarvel:to_insert ():plugin (0)
local function index (name) return shared.parameter_index (plugin, name) end
-- The host's values are normalised: time runs from 1 to 2000 ms, feedback from 0 to 100 %.
assert (ARDOUR.LuaAPI.set_processor_param (skarvel, index ("Time"), (250 - 1) / 1999))
assert (ARDOUR.LuaAPI.set_processor_param (skarvel, index ("Feedback"), 0.5))

print ("track", track:n_inputs ():n_audio (), "in", track:n_outputs ():n_audio (), "out, strict I/O", track:strict_io ())

local export = Session:simple_export ()
export:set_name ("echoes")
export:set_folder (exports)
export:set_range (0, 48000)
assert (export:set_preset ("a3f5e4c8-2d6b-4f43-9f1e-5b0c7d9e8a11"), "no float export preset")
assert (export:run_export (), "the export failed")

print ("exported")

close_session ()
quit ()
