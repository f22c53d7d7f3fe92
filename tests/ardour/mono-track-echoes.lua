-- A new track as a user makes one (mono, strict I/O) with an impulse and
-- Skarvel at 250 ms and feedback 50 %, saved, then exported as 32-bit float.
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

-- Set through the DAW's own controls, as a user types them: 250 ms and 50 %.
for name, value in pairs ({ Time = 250, Feedback = 50 }) do
	local control = shared.control (skarvel, name)
	control:set_value (value, PBD.GroupControlDisposition.NoGroup)
	print (name, "set to", value, "reads", control:get_value (), "on", control:lower (), "to", control:upper ())
end

print ("track", track:n_inputs ():n_audio (), "in", track:n_outputs ():n_audio (), "out, strict I/O", track:strict_io ())

-- The changes reach the plug-in with the next blocks it processes; the saved
-- session then holds the plug-in's own state with them.
os.execute ("sleep 0.5")
Session:save_state ("", false, false, false, false, false)

local export = Session:simple_export ()
export:set_name ("echoes")
export:set_folder (exports)
export:set_range (0, 48000)
assert (export:set_preset ("a3f5e4c8-2d6b-4f43-9f1e-5b0c7d9e8a11"), "no float export preset")
assert (export:run_export (), "the export failed")

-- Out before the teardown, which now and then aborts (and a pipe's buffer dies with it).
print ("exported")
io.stdout:flush ()

close_session ()
quit ()
