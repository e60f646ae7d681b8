#!/usr/bin/python3
"""Cuts the station's faces out of the system's Noto Sans CJK collections.

The station draws Hangul, Vietnamese and Latin text in Noto Sans CJK KR (for
Gulim) and Noto Sans Mono CJK KR (for GulimChe). The system's collections hold
ten faces of 65,535 glyphs each, mostly Han characters the screen never shows;
opening them costs the station a good part of its start-up and several MiB.
This keeps what the screen shows (Latin, Vietnamese, the 2,350 Hangul
syllables of KS X 1001 that Korean text is written in, jamo, punctuation and
the usual symbols) under the station's own family names. The system's faces,
of the same design, still answer for anything else (a rare syllable or a Han
character in a name) through the usual font fallback.

The face files are mapped into the station's memory and nearly all of their
pages end up resident, so every glyph kept costs memory at every start.

    subset-faces.py OUT_DIR REGULAR.ttc BOLD.ttc
"""
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection

# What the screen can show; everything else falls back to the system's faces.
UNICODES = [
    (0x0020, 0x007E),  # ASCII
    (0x00A0, 0x024F),  # Latin-1, Latin Extended-A and -B
    (0x0300, 0x036F),  # combining marks (Vietnamese typed in decomposed form)
    (0x1E00, 0x1EFF),  # Latin Extended Additional (Vietnamese)
    (0x2000, 0x206F),  # general punctuation
    (0x20A0, 0x20CF),  # currency signs
    (0x2100, 0x218F),  # letterlike symbols, number forms
    (0x2190, 0x21FF),  # arrows
    (0x2200, 0x22FF),  # mathematical operators
    (0x2460, 0x24FF),  # enclosed numbers
    (0x2500, 0x257F),  # box drawing
    (0x25A0, 0x25FF),  # geometric shapes
    (0x3000, 0x303F),  # CJK symbols and punctuation
    (0x3130, 0x318F),  # Hangul compatibility jamo
    (0xFF00, 0xFFEF),  # full-width and half-width forms
]



def ks_x_1001_syllables():
    """The Hangul syllables of KS X 1001 (rows 0xB0 to 0xC8 of EUC-KR)."""
    syllables = []
    for lead in range(0xB0, 0xC9):
        for trail in range(0xA1, 0xFF):
            syllables.append(ord(bytes([lead, trail]).decode("euc_kr")))
    return syllables


# (source collection, family inside it, the station's family, style)
FACES = [
    ("regular", "Noto Sans CJK KR", "Station Sans KR", "Regular", "station-sans-kr.otf"),
    ("bold", "Noto Sans CJK KR", "Station Sans KR", "Bold", "station-sans-kr-bold.otf"),
    ("regular", "Noto Sans Mono CJK KR", "Station Mono KR", "Regular", "station-mono-kr.otf"),
]

ENGLISH = (0, 0x409)


def face_index(path, family):
    collection = TTCollection(path, lazy=True)
    for index, font in enumerate(collection.fonts):
        names = font["name"]
        if family in (names.getDebugName(16), names.getDebugName(1)):
            return index
    raise SystemExit(f"{path} holds no face of the family {family}")


def rename(font, family, style):
    """The station's family name, so that the cut face never stands in for the
    system's full one; copyright and licence names stay."""
    full = family if style == "Regular" else f"{family} {style}"
    postscript = (family + "-" + style).replace(" ", "")
    names = font["name"]
    names.names = [n for n in names.names if n.langID in ENGLISH]
    for record in list(names.names):
        value = {1: family, 16: family, 2: style, 17: style, 4: full, 6: postscript, 3: postscript}.get(record.nameID)
        if value is not None:
            names.setName(value, record.nameID, record.platformID, record.platEncID, record.langID)
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        top.FullName = full
        top.FamilyName = family


def cut(source, family, station_family, style, out):
    options = subset.Options()
    options.font_number = face_index(source, family)
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    font = subset.load_font(source, options)
    subsetter = subset.Subsetter(options)
    unicodes = [c for first, last in UNICODES for c in range(first, last + 1)] + ks_x_1001_syllables()
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)
    rename(font, station_family, style)
    partial = out + ".part"
    font.save(partial)
    os.replace(partial, out)


def main(argv):
    if len(argv) != 4:
        raise SystemExit(__doc__)
    out_dir, regular, bold = argv[1:]
    os.makedirs(out_dir, exist_ok=True)
    sources = {"regular": regular, "bold": bold}
    for which, family, station_family, style, name in FACES:
        cut(sources[which], family, station_family, style, os.path.join(out_dir, name))


if __name__ == "__main__":
    main(sys.argv)
