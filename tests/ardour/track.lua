-- What the cases set up alike, loaded by each with dofile: the dummy back end,
-- a mono track as a user makes one, Skarvel on it, and its parameters by name.
local track = {}

function track.dummy_backend ()
	AudioEngine:set_backend ("None (Dummy)", "", "")
end

-- One input, two outputs, named "Mono".
function track.new_mono ()
	return Session:new_audio_track (1, 2, nil, 1, "Mono", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
end

-- Skarvel inserted at the given place in the track's processors.
function track.add_skarvel (route, position)
	local skarvel = ARDOUR.LuaAPI.new_plugin (Session, "Skarvel", ARDOUR.PluginType.VST3, "")
	assert (not skarvel:isnil (), "Skarvel was not found")
	assert (route:add_processor_by_index (skarvel, position, nil, true) == 0)
	return skarvel
end

-- The DAW's index of a parameter by its name.
function track.parameter_index (plugin, name)
	for i = 0, plugin:parameter_count () - 1 do
		local _, d = plugin:get_parameter_descriptor (i, ARDOUR.ParameterDescriptor ())
		if d[2].label == name then return i end
	end
	error ("no parameter " .. name)
end

-- The DAW's control of a parameter, which its generic editor, typed entry and
-- automation lane set in the parameter's own units.
function track.control (skarvel, name)
	local plugin = skarvel:to_insert ():plugin (0)
	local parameter = Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, track.parameter_index (plugin, name))
	return skarvel:to_automatable ():automation_control (parameter, false)
end

return track
