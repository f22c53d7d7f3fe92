ardour { ["type"] = "dsp", name = "Skarvel Test Impulse", description = "A single full-scale impulse at one session position, silence elsewhere" }

-- Where the impulse goes, in samples from the session's start.
local at = 4800

function dsp_ioconfig ()
	return { { audio_in = 1, audio_out = 1 } }
end

function dsp_run (ins, outs, n_samples)
	ARDOUR.DSP.memset (outs[1], 0, n_samples)
	if not Session:transport_rolling () then return end
	local first = Session:transport_sample ()
	if at >= first and at < first + n_samples then
		outs[1]:array ()[at - first + 1] = 1.0
	end
end
