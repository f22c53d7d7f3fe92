#!/usr/bin/env python3
"""Checks what Debian's DAW left behind in the Skarvel cases.

  check.py echoes <exported.wav>   the dry impulse, then echoes at +12000 samples
                                   and every 12001 after, at the wet level and
                                   halving (time 250 ms, feedback 50 %, 48 kHz)
  check.py echo-state <session.ardour>
                                   Skarvel's state in the saved session holds the
                                   echo case's time of 250 ms and feedback of 50 %
  check.py plant <session.ardour> <preset name> <language>
                                   Skarvel's state in the saved session holds the
                                   round-trip case's nine values; give it the
                                   preset name and display language, which only
                                   the plug-in's page can set
  check.py state <session.ardour> <preset name> <language>
                                   the state holds the nine values, the preset
                                   name and the language
"""
import base64
import struct
import sys
import xml.etree.ElementTree as ET


def read_float_wav(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
        elif tag == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        sys.exit(f"{path}: no format or data chunk")
    code, channels, rate, _, _, bits = fmt
    if code == 0xFFFE:
        code = struct.unpack_from("<H", data, data.index(b"fmt ") + 8 + 24)[0]
    if code != 3 or bits != 32:
        sys.exit(f"{path}: not 32-bit float (format {code}, {bits} bits)")
    frames = len(samples) // (4 * channels)
    values = struct.unpack_from(f"<{frames * channels}f", samples)
    return rate, [values[c::channels] for c in range(channels)]


def check_echoes(path):
    rate, channels = read_float_wav(path)
    if rate != 48000:
        sys.exit(f"exported at {rate} Hz, not 48000")
    first = channels[0]
    peak = max(range(len(first)), key=lambda i: abs(first[i]))
    dry = first[peak]
    if abs(dry) < 0.1:
        sys.exit(f"the track is silent (largest sample {dry:.6g})")
    # The dry impulse comes first: nothing before it.
    if any(abs(v) > 1e-4 * abs(dry) for v in first[:peak]):
        sys.exit("signal before the dry impulse")
    expected = {peak: 1.0, peak + 12000: 0.3, peak + 24001: 0.15, peak + 36002: 0.075}
    if max(expected) >= len(first):
        sys.exit(f"the export holds {len(first)} samples, too few for three echoes")
    problems = []
    for i, v in enumerate(first):
        want = expected.get(i, 0.0) * dry
        if abs(v - want) > 1e-3 * abs(dry):
            problems.append(f"sample {i} (+{i - peak}): {v / dry:.6g} of the dry level, expected {want / dry:.6g}")
    if problems:
        sys.exit("\n".join(problems[:8]) + (f"\n... {len(problems)} samples wrong" if len(problems) > 8 else ""))
    print(f"dry impulse at {peak}, echoes at +12000, +24001, +36002 at 0.3, 0.15, 0.075 of it "
          f"({len(channels)} channels, {len(first)} samples)")


# The nine plain values the round-trip case sets through the DAW.
NINE = {"time": 750.0, "sync": 1.0, "division": 4.0, "feedback": 62.0, "spread": 40.0,
        "mod": 25.0, "wet": 55.0, "dry": 80.0, "bypass": 1.0}
# The two the echo case types into the DAW's controls.
ECHO = {"time": 250.0, "feedback": 50.0}
XML_MAGIC = 0x21324356


def skarvel_chunk(session):
    """The session's tree and Skarvel's <chunk>: a VST3 preset-file image
    holding the component's state."""
    tree = ET.parse(session)
    chunks = [p.find("vst3/chunk") for p in tree.iter("Processor") if p.get("name") == "Skarvel"]
    if len(chunks) != 1 or chunks[0] is None:
        sys.exit(f"{session}: no single Skarvel state")
    return tree, chunks[0]


def split_preset(image):
    """Header, the component state and the chunk list of a VST3 preset-file image."""
    if image[:4] != b"VST3":
        sys.exit("the state is not a VST3 preset image")
    list_at = struct.unpack_from("<q", image, 40)[0]
    if image[list_at:list_at + 4] != b"List":
        sys.exit("the state's chunk list is missing")
    count = struct.unpack_from("<i", image, list_at + 4)[0]
    entries = [struct.unpack_from("<4sqq", image, list_at + 8 + 20 * i) for i in range(count)]
    return entries


def component_xml(image):
    entries = split_preset(image)
    comp = [e for e in entries if e[0] == b"Comp"]
    if len(comp) != 1:
        sys.exit("the state has no component chunk")
    _, at, size = comp[0]
    data = image[at:at + size]
    magic, length = struct.unpack_from("<II", data, 0)
    if magic != XML_MAGIC:
        sys.exit("the component state is not Skarvel's")
    return entries, at, size, data[8:8 + length].decode("utf-8"), data[8 + length:]


def check_values(root, where, expected=NINE):
    values = {p.get("id"): float(p.get("value")) for p in root.iter("PARAM")}
    wrong = [f"{k} {values.get(k)} (expected {v})" for k, v in expected.items()
             if k not in values or abs(values[k] - v) > 1e-3]
    if wrong:
        sys.exit(f"{where}: " + ", ".join(wrong))


def plant(session, name, language):
    tree, chunk = skarvel_chunk(session)
    image = base64.b64decode(chunk.text)
    entries, at, size, text, rest = component_xml(image)
    root = ET.fromstring(text)
    check_values(root, "the session the DAW saved")
    root.set("currentPreset", name)
    root.set("uiLanguage", language)
    xml = ET.tostring(root, encoding="unicode").encode("utf-8")
    state = struct.pack("<II", XML_MAGIC, len(xml)) + xml + rest
    # Rebuild the image with the component's state at its old place and the
    # other chunks after it.
    body = bytearray(image[:48])
    moved = []
    for tag, start, length in entries:
        data = state if tag == b"Comp" else image[start:start + length]
        moved.append((tag, len(body), len(data)))
        body += data
    struct.pack_into("<q", body, 40, len(body))
    body += b"List" + struct.pack("<i", len(moved))
    for tag, start, length in moved:
        body += struct.pack("<4sqq", tag, start, length)
    chunk.text = base64.b64encode(bytes(body)).decode("ascii")
    tree.write(session, encoding="UTF-8", xml_declaration=True)
    print(f"planted preset name {name!r} and language {language!r}")


def check_echo_state(session):
    _, chunk = skarvel_chunk(session)
    _, _, _, text, _ = component_xml(base64.b64decode(chunk.text))
    check_values(ET.fromstring(text), "the echo case's saved session", ECHO)
    print("the saved state holds time 250 ms and feedback 50 %")


def check_state(session, name, language):
    _, chunk = skarvel_chunk(session)
    _, _, _, text, _ = component_xml(base64.b64decode(chunk.text))
    root = ET.fromstring(text)
    check_values(root, "the reopened session, saved again")
    got = (root.get("currentPreset"), root.get("uiLanguage"))
    if got != (name, language):
        sys.exit(f"preset name and language {got!r}, expected {(name, language)!r}")
    print(f"nine values, preset name {name!r} and language {language!r} kept")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "echoes":
        check_echoes(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "echo-state":
        check_echo_state(sys.argv[2])
    elif len(sys.argv) == 5 and sys.argv[1] in ("plant", "state"):
        (plant if sys.argv[1] == "plant" else check_state)(*sys.argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
