/*
 * Turns a ColourDescription into one line of text, using only the fields that belong to its Kind.
 * Coded colours go through the two name tables, and a profile is named by what IccProfileName
 * finds in its bytes.
 */
#include "colour_description.h"

#include <cstdio>

#include "icc_profile.h"

std::string PrimariesName(int code) {
    switch (code) {
        case 1: return "BT.709";
        case 2: return "unspecified";
        case 4: return "BT.470M";
        case 5: return "BT.601-625";
        case 6: return "BT.601-525";
        case 7: return "SMPTE 240M";
        case 8: return "generic film";
        case 9: return "BT.2020";
        case 10: return "XYZ";
        case 11: return "DCI-P3";
        case 12: return "Display P3";
        case 22: return "EBU 3213";
        // A code without a name is shown as its number, so an unfamiliar value in a file can still
        // be told from the others.
        default: return std::to_string(code);
    }
}

std::string TransferName(int code) {
    switch (code) {
        case 1: return "BT.709";
        case 2: return "unspecified";
        case 4: return "gamma 2.2";
        case 5: return "gamma 2.8";
        case 6: return "BT.601";
        case 7: return "SMPTE 240M";
        case 8: return "linear";
        case 13: return "sRGB";
        case 14: return "BT.2020";
        // Codes 14 and 15 are the 10-bit and 12-bit forms of one curve, hence one name.
        case 15: return "BT.2020";
        case 16: return "PQ";
        case 18: return "HLG";
        default: return std::to_string(code);
    }
}

std::string DescribeColour(const ColourDescription& colour) {
    switch (colour.Kind) {
        case ColourKind::None: return "none";
        case ColourKind::Profile: {
            const std::string name = IccProfileName(colour.Profile);
            return "profile: " + (name.empty() ? std::string("(unreadable)") : name);
        }
        case ColourKind::Coded: return "nclx: " + PrimariesName(colour.Primaries) + "/" + TransferName(colour.Transfer);
        case ColourKind::Chromaticities: {
            char text[200];
            // snprintf cuts the text at the buffer's end, so very large numbers shorten the line
            // instead of overrunning it.
            std::snprintf(text, sizeof text, "chromaticities: white %.4f,%.4f red %.4f,%.4f green %.4f,%.4f blue %.4f,%.4f gamma %.5f",
                          colour.White[0], colour.White[1], colour.Red[0], colour.Red[1], colour.Green[0],
                          colour.Green[1], colour.Blue[0], colour.Blue[1], colour.Gamma);
            return text;
        }
        case ColourKind::AdobeRgb: return "exif: Adobe RGB";
    }
    // Reached only if Kind holds a value outside the enumeration.
    return "none";
}
