#include "MeasuredPlugins.h"

std::vector<MeasuredPlugin> measuredPlugins (const juce::String& skarvelBundle)
{
    return {
        { "Skarvel", "VST3", skarvelBundle,
          { { "Time", "500" }, { "Feedback", "50" }, { "Mod", "30" }, { "Spread", "50" }, { "Wet", "40" }, { "Dry", "100" } },
          "all five settings, dry 100 %" },

        // Mono: one channel in and out. It has no modulation or spread; its low-pass stays at its default.
        { "ZamDelay", "VST3", "/usr/lib/vst3/ZamDelay.vst3",
          { { "Time", "500" }, { "Feedback", "0.5" }, { "Dry/Wet", "0.4" } },
          "time, feedback, dry/wet 0.4; no mod or spread; LPF default 6 kHz" },
        { "ZamDelay", "LV2", "urn:zamaudio:ZamDelay",
          { { "sym:time", "500" }, { "sym:feedb", "0.5" }, { "sym:drywet", "0.4" } },
          "as the VST3" },

        // Mono, like ZamDelay: it has no modulation or spread; its low-pass stays at its default.
        { "a-Delay", "LV2", "urn:ardour:a-delay",
          { { "sym:time", "500" }, { "sym:feedback", "50" }, { "sym:drywet", "40" } },
          "time, feedback 50 %, dry/wet 40 %; no mod or spread; LPF default 6 kHz" },

        // One delay line (of its 16) on, with no tempo reference: time and feedback time are the added seconds.
        { "LSP Artistic Delay Stereo", "LV2", "http://lsp-plug.in/plugins/lv2/art_delay_stereo",
          { { "sym:on0", "1" }, { "sym:tref0", "None" }, { "sym:dadd0", "0.5" },
            { "sym:fbe0", "1" }, { "sym:fbtr0", "None" }, { "sym:fbadd0", "0.5" }, { "sym:fbg0", "0.5" },
            { "sym:dry", "1" }, { "sym:wet", "0.4" } },
          "line 0: 500 ms, feedback 0.5 at 500 ms, wet 0.4; no mod or spread" },

        // A tap delay without feedback or modulation: one tap at 500 ms.
        { "LSP Slap-back Delay Stereo", "LV2", "http://lsp-plug.in/plugins/lv2/slap_delay_stereo",
          { { "sym:dm0", "Time" }, { "sym:dt0", "500" }, { "sym:dry", "1" }, { "sym:wet", "0.4" } },
          "tap 0: 500 ms, wet 0.4; no feedback, mod or spread" },
    };
}
