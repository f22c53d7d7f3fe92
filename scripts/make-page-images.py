#!/usr/bin/python3
"""Draws the page's two images: the aged paper sheet (ui/img/paper1.jpg) and
the engraved butterfly (ui/img/butterfly2_bw.png).

Every random choice comes from fixed seeds, so a run on the same Debian
packages (python3-numpy, python3-pil) writes the same files again. The images
are committed; run this only to change them:

    scripts/make-page-images.py [output folder, default ui/img]
"""

import sys
from pathlib import Path

# Keep the source folder free of compiled caches.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
try:
    from page_images.paper import make_paper
    from page_images.butterfly import make_butterfly
except ImportError as missing:
    sys.exit(f"make-page-images: {missing}; install Debian's python3-numpy and python3-pil")


def main():
    root = Path(__file__).resolve().parent.parent
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "ui" / "img"
    out.mkdir(parents=True, exist_ok=True)

    paper = make_paper()
    # Baseline JPEG, 8-bit RGB: plain settings so the encoder adds nothing else.
    paper.save(out / "paper1.jpg", "JPEG", quality=90, progressive=False,
               optimize=False, subsampling="4:2:0")

    butterfly = make_butterfly()
    butterfly.save(out / "butterfly2_bw.png", "PNG", optimize=True)
    print(f"make-page-images: wrote paper1.jpg and butterfly2_bw.png to {out}")


if __name__ == "__main__":
    main()
