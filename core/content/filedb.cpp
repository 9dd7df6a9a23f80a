/*
 * Holds a fixed table of known images and two linear lookups over it. Each row has a CRC32, a
 * name, flag bits and a hasCrc marker, and a sentinel row ends the table. One lookup finds a row
 * by CRC; the other finds another row of the same name that carries FF_VERIFIED. Rows whose hasCrc
 * is 0 keep a CRC field of 0, and are never matched by a CRC lookup or returned as a verified
 * variant. The loaders use these lookups to name an image, warn about bad dumps, and point to a
 * verified dump.
 */
#include "content/filedb.h"

#include <string.h>

// The extra row past ROM_LIST_ROWS holds the sentinel. Only the FF_BAD_DUMP and FF_VERIFIED bits
// are tested by name. Several names occur on more than one row with different CRCs, and these are
// the rows the variant lookup can pair.
const RomIdentifier romList[ROM_LIST_ROWS + 1] = {
    {0x0509C85Eu, "Raiden (World) (alt)", 0x11u, 1},
    {0, "Hyper Force (World)", FF_VERIFIED, 0},
    {0, "Iron Soldier (World) (v1.04)", FF_VERIFIED, 0},
    {0, "Kasumi Ninja (World)", FF_VERIFIED, 0},
    {0, "NBA Jam T.E. (World)", FF_VERIFIED, 0},
    {0, "Evolution - Dino Dudes (World)", FF_VERIFIED, 0},
    {0, "Ultra Vortek (World)", FF_VERIFIED, 0},
    {0x0FDCEB66u, "Brutal Sports Football (World)", 0x41u, 1},
    {0, "White Men Can't Jump (World)", FF_VERIFIED, 0},
    {0, "Power Drive Rally (World)", FF_VERIFIED, 0},
    {0, "Protector (World)", FF_VERIFIED, 0},
    {0, "Trevor McFur in the Crescent Galaxy (World)", FF_VERIFIED, 0},
    {0, "Space War 2000", FF_VERIFIED, 0},
    {0, "Defender 2000 (World)", FF_VERIFIED, 0},
    {0x2BAA92A1u, "Space War 2000 (World) (OVERDUMP)", 0x02u, 1},
    {0, "Bubsy in Fractured Furry Tales (World)", FF_VERIFIED, 0},
    {0, "Raiden (World)", FF_VERIFIED, 0},
    {0x3241AB6Au, "Towers II", 0x02u, 1},
    {0, "Double Dragon V - The Shadow Falls (World)", FF_VERIFIED, 0},
    {0, "Fever Pitch Soccer (World) (En,Fr,De,Es,It)", FF_VERIFIED, 0},
    {0, "Troy Aikman NFL Football (World)", FF_VERIFIED, 0},
    {0, "Air Cars (World)", FF_VERIFIED, 0},
    {0, "Skyhammer (World)", FF_VERIFIED, 0},
    {0, "Theme Park (World)", FF_VERIFIED, 0},
    {0, "Hover Strike (World)", FF_VERIFIED, 0},
    {0x4A08A2BDu, "SuperCross 3D (World)", 0x41u, 1},
    {0, "Downfall (World)", FF_VERIFIED, 0},
    {0x55A0669Cu, "[BIOS] Atari Jaguar Developer CD (World)", 0x04u, 1},
    {0, "Syndicate (World)", FF_VERIFIED, 0},
    {0, "Sensible Soccer - International Edition (World)", FF_VERIFIED, 0},
    {0, "Ruiner Pinball (World)", FF_VERIFIED, 0},
    {0, "Pinball Fantasies (World)", FF_VERIFIED, 0},
    {0, "Protector - Special Edition (World)", FF_VERIFIED, 0},
    {0, "Doom (World)", FF_VERIFIED, 0},
    {0, "Battle Sphere (World)", FF_VERIFIED, 0},
    {0, "Zero 5 (World)", FF_VERIFIED, 0},
    {0, "Arena Football '95", FF_VERIFIED, 0},
    {0x67F9AB3Au, "Battle Sphere Gold (World)", 0x09u, 1},
    {0x687068D5u, "[BIOS] Atari Jaguar CD (World)", 0x04u, 1},
    {0, "Tempest 2000 (World)", FF_VERIFIED, 0},
    {0, "Worms (World)", FF_VERIFIED, 0},
    {0, "Super Burnout (World)", FF_VERIFIED, 0},
    {0, "Soccer Kid (World)", FF_VERIFIED, 0},
    {0, "Pitfall - The Mayan Adventure (World)", FF_VERIFIED, 0},
    {0x83A3FB5Du, "Towers II", 0x81u, 1},
    {0, "Superfly DX (v1.1)", FF_VERIFIED, 0},
    {0, "Flip Out! (World)", FF_VERIFIED, 0},
    {0, "Zool 2 (World)", FF_VERIFIED, 0},
    {0x89DA21FFu, "Phase Zero", 0x8Au, 1},
    {0x8D15DBC6u, "[BIOS] Atari Jaguar Stubulator '94 (World)", 0x04u, 1},
    {0, "Dragon - The Bruce Lee Story (World)", FF_VERIFIED, 0},
    {0x91095DD3u, "Brett Hull Hockey", 0x81u, 1},
    {0, "Trevor McFur in the Crescent Galaxy (World) (alt)", FF_VERIFIED, 0},
    {0, "I-War (World)", FF_VERIFIED, 0},
    {0xA0A25A67u, "Missile Command VR", 0x02u, 1},
    {0xA27823D8u, "Ultra Vortek (World) (v0.94) (Beta)", 0x01u, 1},
    {0xA7E01FEFu, "Mad Bodies (2008)", 0x01u, 1},
    {0, "Rayman (World)", FF_VERIFIED, 0},
    {0, "Barkley Shut Up & Jam", FF_VERIFIED, 0},
    {0, "Fight for Life (World)", FF_VERIFIED, 0},
    {0, "Breakout 2000", FF_VERIFIED, 0},
    {0xBA13AE79u, "Soccer Kid (World) (alt)", 0x02u, 1},
    {0xBCB1A4BFu, "Brutal Sports Football (World)", 0x81u, 1},
    {0xBD18D606u, "Space War 2000 (World) (alt)", 0x02u, 1},
    {0, "Cannon Fodder (World)", FF_VERIFIED, 0},
    {0, "Cybermorph (World) (Rev 1)", FF_VERIFIED, 0},
    {0xC2898F6Eu, "Barkley Shut Up & Jam (alt)", 0x02u, 1},
    {0, "Beebris (World)", FF_VERIFIED, 0},
    {0, "Zoop! (World)", FF_VERIFIED, 0},
    {0, "Total Carnage (World)", FF_VERIFIED, 0},
    {0xC6C7BA62u, "Fight for Life (World) (alt)", 0x41u, 1},
    {0, "Val d'Isere Skiing and Snowboarding (World)", FF_VERIFIED, 0},
    {0xCBFD822Au, "Air Cars (World) (alt)", 0x41u, 1},
    {0, "Attack of the Mutant Penguins (World)", FF_VERIFIED, 0},
    {0, "Iron Soldier 2 (World)", FF_VERIFIED, 0},
    {0xD8696F23u, "Breakout 2000 (alt)", 0x02u, 1},
    {0, "Missile Command 3D (World)", FF_VERIFIED, 0},
    {0, "Alien vs Predator (World)", FF_VERIFIED, 0},
    {0xDCCDEF05u, "Brett Hull Hockey", 0x02u, 1},
    {0xDDFF49F5u, "Rayman (Prototype)", 0x02u, 1},
    {0, "Flashback - The Quest for Identity (World) (En,Fr)", FF_VERIFIED, 0},
    {0, "Atari Karts (World)", FF_VERIFIED, 0},
    {0xE60277BBu, "[BIOS] Atari Jaguar Stubulator '93 (World)", 0x04u, 1},
    {0, "Wolfenstein 3D (World)", FF_VERIFIED, 0},
    {0xEA9B3FA7u, "Phase Zero", 0x09u, 1},
    {0xEC22F572u, "SuperCross 3D (World)", 0x81u, 1},
    {0xECF854E7u, "Cybermorph (World) (Rev 2)", 0x09u, 1},
    {0, "Club Drive (World)", FF_VERIFIED, 0},
    {0, "Tiny Toon Adventures (World)", FF_VERIFIED, 0},
    {0, "Checkered Flag (World)", FF_VERIFIED, 0},
    {0xFAE31DD0u, "Flip Out! (World) (alt)", 0x01u, 1},
    {0xFB731AAAu, "[BIOS] Atari Jaguar (World)", 0x04u, 1},
    {0xFDF37F47u, "Memory Track Cartridge (World)", 0x81u, 1},
    {0, "Tripper Getem (World)", FF_VERIFIED, 0},
    {0xFFFFFFFFu, "***END***", 0, 1},
};

// The sentinel needs both the $FFFFFFFF CRC and its exact name, so a listed row with that CRC
// under another name would not end a scan.
static bool IsEndRow(const RomIdentifier *row) { return row->crc == 0xFFFFFFFFu && strcmp(row->name, "***END***") == 0; }

const RomIdentifier *FindRomIdentifier(uint32_t crc)
{
    // Linear scan in table order; the first row with a recorded, matching CRC wins. In this table
    // a lookup of $FFFFFFFF finds nothing, because the only row holding it is the sentinel, where
    // the scan stops.
    for (const RomIdentifier *row = romList; !IsEndRow(row); row++)
        if (row->hasCrc && row->crc == crc)
            return row;
    return nullptr;
}

const RomIdentifier *FindVerifiedRomVariant(const RomIdentifier *row)
{
    // A null row, such as the result of a failed FindRomIdentifier, gives null.
    if (!row)
        return nullptr;
    // The match must have exactly the same name (case-sensitive), a CRC different from the given
    // row's, and FF_VERIFIED set. Skipping the same CRC keeps a row from being its own variant: a
    // row named "X" with CRC A finds a verified row "X" with CRC B, never itself.
    for (const RomIdentifier *other = romList; !IsEndRow(other); other++) {
        // A row without a recorded CRC could not be named to the user.
        if (!other->hasCrc || other->crc == row->crc || !(other->flags & FF_VERIFIED))
            continue;
        if (strcmp(other->name, row->name) == 0)
            return other;
    }
    return nullptr;
}
