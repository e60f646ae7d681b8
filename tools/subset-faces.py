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

The face files are mapped into the station's memory, and a page of a face
the station reads comes into memory with the pages around it (the kernel
maps a file in blocks of 64 KiB or more). Laid out as Noto lays them out,
what opening a face reads sits at both ends of the file and the few glyphs
of a screen lie scattered over all of it. So a face is laid out for the
station: every table the opening reads comes first, the glyph outlines
last; the outlines are stored without subroutines (a glyph's outline is
then all in one place instead of calling pieces kept elsewhere); and the
glyphs of the station's own texts come first among them: ASCII, then every
character of the source files given (captions, legends, messages). What a
screen draws then lies in the face's first blocks. Outlines, hints and
positioning are unchanged: the screen is drawn exactly as before.

    subset-faces.py OUT_DIR REGULAR.ttc BOLD.ttc [TEXT_SOURCE...]
"""
import io
import os
import sys

from fontTools import cffLib, subset
from fontTools.cffLib import FDSelect
from fontTools.ttLib import TTCollection
from fontTools.ttLib.ttFont import reorderFontTables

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


def screen_characters(sources):
    """ASCII, then every other character of the given files, in code order."""
    others = set()
    for path in sources:
        with open(path, encoding="utf-8") as f:
            others.update(c for c in f.read() if ord(c) > 0x7E)
    return [chr(c) for c in range(0x20, 0x7F)] + sorted(others)


def sort_coverages(font):
    """Coverage tables list their glyphs in glyph order, and some subtables
    keep a record per covered glyph in the same order: after the glyphs are
    renumbered, both are sorted again together."""
    gid = font.getGlyphID
    for tag in ("GSUB", "GPOS"):
        for lookup in font[tag].table.LookupList.Lookup:
            for sub in lookup.SubTable:
                if type(sub).__name__.startswith("Extension"):
                    sub = sub.ExtSubTable
                kind = (type(sub).__name__, getattr(sub, "Format", None))
                if kind in (("SingleSubst", None), ("LigatureSubst", None), ("MultipleSubst", None),
                            ("AlternateSubst", None)):
                    continue  # kept by first glyph; written in glyph order
                membership_only = kind in (("SinglePos", 1), ("PairPos", 2)) or (
                    kind[0].startswith("ChainContext") and kind[1] == 3)
                if membership_only:  # only whether a glyph is covered counts
                    for coverage in coverages_of(sub):
                        coverage.glyphs.sort(key=gid)
                elif kind == ("SinglePos", 2):
                    pairs = sorted(zip(sub.Coverage.glyphs, sub.Value), key=lambda p: gid(p[0]))
                    sub.Coverage.glyphs = [g for g, _ in pairs]
                    sub.Value = [v for _, v in pairs]
                elif kind == ("PairPos", 1):
                    pairs = sorted(zip(sub.Coverage.glyphs, sub.PairSet), key=lambda p: gid(p[0]))
                    sub.Coverage.glyphs = [g for g, _ in pairs]
                    sub.PairSet = [s for _, s in pairs]
                    for pair_set in sub.PairSet:
                        pair_set.PairValueRecord.sort(key=lambda r: gid(r.SecondGlyph))
                else:
                    raise SystemExit(f"{tag} lookup of a kind the renumbering does not know: {kind}")


def coverages_of(sub):
    found = []
    for name in ("Coverage", "InputCoverage", "BacktrackCoverage", "LookAheadCoverage"):
        value = getattr(sub, name, None)
        found += value if isinstance(value, list) else [value] if value is not None else []
    return found


def put_first(font, characters):
    """Renumbers the glyphs: those of the characters given first, in their
    order, then all others in the order they had."""
    order = font.getGlyphOrder()
    for tag in font.keys():
        font[tag]  # every table read under the old numbering
    cmap = font.getBestCmap()
    first = []
    for c in characters:
        glyph = cmap.get(ord(c))
        if glyph and glyph != order[0] and glyph not in first:
            first.append(glyph)
    chosen = set(first)
    new_order = [order[0]] + first + [g for g in order[1:] if g not in chosen]
    top = font["CFF "].cff.topDictIndex[0]
    fd_of = dict(zip(order, top.FDSelect.gidArray))
    top.charset = new_order
    top.FDSelect = FDSelect()
    top.FDSelect.format = 3
    top.FDSelect.gidArray = [fd_of[g] for g in new_order]
    font.setGlyphOrder(new_order)
    sort_coverages(font)


# The tables in the order a face is read when it is opened, the glyph
# outlines (in CFF) last.
TABLE_ORDER = ["head", "hhea", "maxp", "OS/2", "hmtx", "cmap", "GDEF", "GPOS", "GSUB", "name", "post",
               "VORG", "vhea", "vmtx", "CFF "]


def outlines_last(children_of):
    """Inside CFF, fontTools writes the glyph outlines before the font dicts
    and their private dicts, which opening a face reads: the outlines go last."""
    def reordered(self, strings):
        children = children_of(self, strings)
        outlines = [c for c in children if isinstance(c, cffLib.CharStringsCompiler)]
        return [c for c in children if c not in outlines] + outlines
    return reordered


cffLib.TopDictCompiler.getChildren = outlines_last(cffLib.TopDictCompiler.getChildren)


def cut(source, family, station_family, style, out, characters):
    options = subset.Options()
    options.font_number = face_index(source, family)
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    options.desubroutinize = True
    font = subset.load_font(source, options)
    subsetter = subset.Subsetter(options)
    unicodes = [c for first, last in UNICODES for c in range(first, last + 1)] + ks_x_1001_syllables()
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)
    rename(font, station_family, style)
    put_first(font, characters)
    if set(font.keys()) - {"GlyphOrder"} - set(TABLE_ORDER):
        raise SystemExit(f"{out}: tables without a place in the layout")
    saved = io.BytesIO()
    font.save(saved, reorderTables=False)
    partial = out + ".part"
    with open(partial, "wb") as f:
        reorderFontTables(saved, f, tableOrder=TABLE_ORDER)
    os.replace(partial, out)


def main(argv):
    if len(argv) < 4:
        raise SystemExit(__doc__)
    out_dir, regular, bold = argv[1:4]
    characters = screen_characters(argv[4:])
    os.makedirs(out_dir, exist_ok=True)
    sources = {"regular": regular, "bold": bold}
    for which, family, station_family, style, name in FACES:
        cut(sources[which], family, station_family, style, os.path.join(out_dir, name), characters)


if __name__ == "__main__":
    main(sys.argv)
