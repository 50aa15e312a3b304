#!/usr/bin/env python3
"""How closely the editor's metafile player draws what Inkscape draws.

Every .emf and .wmf file under the public corpus is drawn into an area of
one size by the player (picture-tool show) and by Inkscape, both on white.
A pixel is inked where either picture is not white. Inkscape smooths its
edges and the player does not, so both pictures are then averaged over 3 x 3
pixels, and an inked pixel agrees when the other picture has a colour within
a small distance at the same pixel or at one of its eight neighbours, both
ways round. The score of a file is the share of its
inked pixels that agree. Inkscape takes its page from other header fields
than the player's frame for many files, so by default each drawing is
compared inside its own inked box, Inkscape's scaled onto the player's
(--align none compares the whole areas as drawn). The report gives the median and mean score per
folder, for the player and, with --before, for an earlier build of it,
then the files that differ most.

With --reference libreoffice the pictures are LibreOffice Draw's instead
(soffice --convert-to png, at the size it chooses, each drawing then
compared inside its inked box), and --only limits the files to a list.

Not a test: the numbers depend on Inkscape's version and the fonts that
are installed. Inkscape is needed for this comparison alone, never by the
editor; this script installs nothing and says what is missing.

  scripts/compare-metafile-renderers.py [--player build/bin/picture-tool]
      [--before OTHER/bin/picture-tool] [--corpus ../shared/corpus]
      [--size 722 527] [--align ink|none] [--work DIR] [--worst 15] [--jobs 4]
      [--reference inkscape|libreoffice] [--only LIST]
"""

import argparse
import concurrent.futures
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

INK_DISTANCE = 24    # a channel this far from white is ink
AGREE_DISTANCE = 48  # channels this close are the same colour


def missing_tools(player, before, reference):
    missing = []
    if reference == "inkscape" and shutil.which("inkscape") is None:
        missing.append("inkscape (Debian package inkscape)")
    if reference == "libreoffice" and shutil.which("soffice") is None:
        missing.append("soffice (Debian package libreoffice-draw)")
    try:
        import PIL  # noqa: F401
    except ImportError:
        missing.append("Pillow for this Python (Debian package python3-pil; run with /usr/bin/python3)")
    for tool in [player] + ([before] if before else []):
        if not os.access(tool, os.X_OK):
            missing.append(f"{tool} (build the project first)")
    return missing


def render_player(tool, source, size, out):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    try:
        done = subprocess.run([tool, "show", str(source), str(size[0]), str(size[1]), str(out)], env=env,
                              capture_output=True, text=True, errors="replace", timeout=120)
    except subprocess.TimeoutExpired:
        return "timed out"
    if done.returncode != 0 or not out.exists():
        return (done.stdout + done.stderr).strip().splitlines()[-1:] or ["failed"]
    return None


def render_inkscape(source, size, out):
    if out.exists():
        return None
    try:
        done = subprocess.run(["inkscape", "--export-type=png", f"--export-filename={out}",
                               f"--export-width={size[0]}", f"--export-height={size[1]}",
                               "--export-background=white", "--export-background-opacity=1", str(source)],
                              capture_output=True, text=True, errors="replace", timeout=120)
    except subprocess.TimeoutExpired:
        return "timed out"
    if done.returncode < 0:
        return f"crashed (signal {-done.returncode})"
    if done.returncode != 0 or not out.exists():
        return "drew nothing" if done.returncode == 0 else f"failed (status {done.returncode})"
    return None


def render_libreoffice(source, size, out, profile):
    """LibreOffice Draw's own picture of the file, at the size it chooses; scored in the inked boxes."""
    if out.exists():
        return None
    with tempfile.TemporaryDirectory(prefix="metafile-lo-") as folder:
        try:
            done = subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                                   "--convert-to", "png", "--outdir", folder, str(source)],
                                  capture_output=True, text=True, errors="replace", timeout=180)
        except subprocess.TimeoutExpired:
            return "timed out"
        made = Path(folder) / (source.stem + ".png")
        if done.returncode != 0 or not made.exists():
            return f"failed (status {done.returncode})"
        from PIL import Image
        picture = Image.open(made).convert("RGBA")
        white = Image.new("RGBA", picture.size, "white")
        Image.alpha_composite(white, picture).convert("RGB").save(out)
    return None


def max_channel(image):
    from PIL import ImageChops
    r, g, b = image.split()
    return ImageChops.lighter(r, ImageChops.lighter(g, b))


def matched(a, b):
    """Where a pixel of a has a colour within AGREE_DISTANCE in b's 3 x 3 neighbourhood."""
    from PIL import ImageChops
    best = None
    for dx in (-1, 0, 1):
        for dy in (-1, 0, 1):
            shifted = ImageChops.offset(b, dx, dy)
            distance = max_channel(ImageChops.difference(a, shifted))
            best = distance if best is None else ImageChops.darker(best, distance)
    return best.point(lambda v: 255 if v <= AGREE_DISTANCE else 0)


def ink_of(image):
    from PIL import Image, ImageChops
    white = Image.new("RGB", image.size, "white")
    return max_channel(ImageChops.difference(image, white)).point(lambda v: 255 if v > INK_DISTANCE else 0)


def score(player_bmp, inkscape_png, align):
    from PIL import Image, ImageChops, ImageFilter
    a = Image.open(player_bmp).convert("RGB")
    b = Image.open(inkscape_png).convert("RGB").resize(a.size)
    if align == "ink":
        a_box, b_box = ink_of(a).getbbox(), ink_of(b).getbbox()
        if a_box and b_box:
            a = a.crop(a_box)
            b = b.crop(b_box).resize(a.size, Image.BILINEAR)
    ink = ImageChops.lighter(ink_of(a), ink_of(b))
    inked = ink.histogram()[255]
    if inked == 0:
        return 1.0, 0
    a, b = a.filter(ImageFilter.BoxBlur(1)), b.filter(ImageFilter.BoxBlur(1))
    agree = ImageChops.darker(matched(a, b), matched(b, a))
    agreed = ImageChops.darker(ink, agree).histogram()[255]
    return agreed / inked, inked


def main():
    root = Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--player", default=str(root / "build/bin/picture-tool"))
    parser.add_argument("--before", help="an earlier build's picture-tool, drawn and scored beside it")
    parser.add_argument("--corpus", default=str(root.parent / "shared/corpus"))
    parser.add_argument("--size", type=int, nargs=2, default=[722, 527], metavar=("WIDTH", "HEIGHT"))
    parser.add_argument("--align", choices=("ink", "none"), default="ink",
                        help="compare the drawings inside their inked boxes (default) or the whole areas")
    parser.add_argument("--work", help="where the pictures are kept (Inkscape's are reused); a new temporary folder by default")
    parser.add_argument("--worst", type=int, default=15, help="how many of the most different files to list")
    parser.add_argument("--jobs", type=int, default=4, help="files drawn at the same time")
    parser.add_argument("--reference", choices=("inkscape", "libreoffice"), default="inkscape",
                        help="the renderer compared with: Inkscape (default) or LibreOffice Draw")
    parser.add_argument("--only", help="a file listing the corpus paths to compare, one a line")
    args = parser.parse_args()

    missing = missing_tools(args.player, args.before, args.reference)
    if missing:
        print("missing: " + "; ".join(missing), file=sys.stderr)
        return 2
    corpus = Path(args.corpus)
    sources = sorted(p for p in corpus.rglob("*") if p.suffix.lower() in (".emf", ".wmf") and p.is_file())
    if args.only:
        wanted = {line.strip() for line in Path(args.only).read_text().splitlines() if line.strip()}
        sources = [p for p in sources if str(p.relative_to(corpus)) in wanted]
    if not sources:
        print(f"no metafiles under {corpus}", file=sys.stderr)
        return 2
    work = Path(args.work) if args.work else Path(tempfile.mkdtemp(prefix="metafile-compare-"))
    work.mkdir(parents=True, exist_ok=True)
    players = {"after": args.player}
    if args.before:
        players["before"] = args.before

    def one(source):
        name = str(source.relative_to(corpus)).replace("/", "__")
        row = {"file": source.relative_to(corpus), "folder": source.relative_to(corpus).parent}
        ink_png = work / f"{name}.{args.size[0]}x{args.size[1]}.{args.reference}.png"
        if args.reference == "libreoffice":
            profile = work / f"profile-{threading.get_ident()}"
            row["inkscape"] = render_libreoffice(source, args.size, ink_png, profile)
        else:
            row["inkscape"] = render_inkscape(source, args.size, ink_png)
        for label, tool in players.items():
            bmp = work / f"{name}.{label}.bmp"
            failure = render_player(tool, source, args.size, bmp)
            if failure:
                row[label] = ("refused", failure)
            elif row["inkscape"]:
                row[label] = ("no inkscape picture", None)
            else:
                row[label] = ("scored", score(bmp, ink_png, args.align))
        return row

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        rows = list(pool.map(one, sources))

    print(f"{len(rows)} metafiles under {corpus}, drawn at {args.size[0]} x {args.size[1]}; pictures in {work}")
    print(f"inked pixels agreeing with {args.reference} (colour distance {AGREE_DISTANCE}, 3 x 3 averaged, one pixel of tolerance, "
          f"aligned: {args.align})\n")
    labels = list(players)[::-1]
    header = "| folder | files | scored | " + " | ".join(f"median {l} | mean {l}" for l in labels) + " |"
    print(header)
    print("|" + "---|" * (header.count("|") - 1))
    folders = sorted({r["folder"] for r in rows}, key=str)
    everything = {l: [] for l in labels}
    for folder in folders + ["all"]:
        chosen = [r for r in rows if folder == "all" or r["folder"] == folder]
        cells = []
        scored = 0
        for label in labels:
            values = [r[label][1][0] for r in chosen if r[label][0] == "scored"]
            if folder != "all":
                everything[label] += values
            scored = max(scored, len(values))
            cells.append(f"{statistics.median(values):.3f} | {statistics.mean(values):.3f}" if values else "- | -")
        print(f"| {folder} | {len(chosen)} | {scored} | " + " | ".join(cells) + " |")

    print("\nnot scored:")
    for r in rows:
        reasons = []
        if r["inkscape"]:
            reasons.append(f"{args.reference}: {r['inkscape']}")
        for label in labels:
            if r[label][0] == "refused":
                reasons.append(f"player {label}: {' '.join(r[label][1]) if isinstance(r[label][1], list) else r[label][1]}")
        if reasons:
            print(f"  {r['file']}: {'; '.join(reasons)}")

    last = labels[-1]
    worst = sorted((r for r in rows if r[last][0] == "scored"), key=lambda r: r[last][1][0])[: args.worst]
    print(f"\nthe {len(worst)} files that differ most ({last}):")
    for r in worst:
        before = f", before {r['before'][1][0]:.3f}" if "before" in r and r["before"][0] == "scored" else ""
        print(f"  {r[last][1][0]:.3f}{before}  {r['file']}  ({r[last][1][1]} inked pixels)")
    if "before" in players:
        both = [r for r in rows if r["before"][0] == "scored" and r["after"][0] == "scored"]
        changed = sorted(both, key=lambda r: -abs(r["after"][1][0] - r["before"][1][0]))
        changed = [r for r in changed if abs(r["after"][1][0] - r["before"][1][0]) >= 0.001][: args.worst]
        print(f"\nthe {len(changed)} files whose score changed most:")
        for r in changed:
            print(f"  {r['before'][1][0]:.3f} -> {r['after'][1][0]:.3f}  {r['file']}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
