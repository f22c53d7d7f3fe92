/*
 * Applies one to four random edits to a byte string, each picked from six kinds, and tallies every
 * pick by name in done. A kind is counted even when an empty buffer leaves it nothing to change.
 * summary joins the tallies as "N kind" pieces in the map's alphabetical order.
 */
#include "Mutations.h"

std::string Mutator::mutate (std::string bytes, const std::string& meaningfulBytes)
{
    const auto steps = 1 + random.nextInt (4);

    for (int step = 0; step < steps; ++step)
    {
        const auto size = (int) bytes.size();
        // at runs from 0 to size inclusive, so insertions can land at the end. Single-byte edits
        // clamp it to size - 1.
        const auto at = random.nextInt (size + 1);

        switch (random.nextInt (6))
        {
            case 0:
                bytes.resize ((size_t) at);
                ++done["truncation"];
                break;

            case 1:
                if (size > 0)
                    bytes[(size_t) juce::jmin (at, size - 1)] ^= (char) (1 << random.nextInt (8));
                ++done["bit flip"];
                break;

            case 2:
                if (size > 0)
                    bytes[(size_t) juce::jmin (at, size - 1)] = (char) random.nextInt (256);
                ++done["byte replaced"];
                break;

            case 3:
            {
                std::string inserted;
                // Inserts one to eight bytes, since i starts at 0 to 7 and counts down to 0
                // inclusive. Each byte comes, at even odds, from meaningfulBytes or is any value.
                for (int i = random.nextInt (8); i >= 0; --i)
                    inserted += random.nextBool() ? meaningfulBytes[(size_t) random.nextInt ((int) meaningfulBytes.size())]
                                                  : (char) random.nextInt (256);
                bytes.insert ((size_t) at, inserted);
                ++done["insertion"];
                break;
            }

            case 4:
                // erase clamps the count to the bytes after at, so a deletion near the end just
                // shortens the string.
                bytes.erase ((size_t) at, (size_t) random.nextInt (16));
                ++done["deletion"];
                break;

            default:
            {
                // Copies up to size - at bytes from at and inserts them at a random spot. When at
                // equals size, jmax keeps nextInt's bound at 1, which yields 0 and an empty slice.
                const auto length = random.nextInt (juce::jmax (1, size - at + 1));
                bytes.insert ((size_t) random.nextInt (size + 1), bytes.substr ((size_t) at, (size_t) length));
                ++done["duplicated slice"];
                break;
            }
        }
    }

    return bytes;
}

juce::String Mutator::summary() const
{
    juce::StringArray parts;
    for (const auto& [kind, count] : done)
        parts.add (juce::String (count) + " " + kind);
    return parts.joinIntoString (", ");
}
