// Colours: 0xRRGGBB as the program gives them, and the 16-bit channels that X's colour structures take.
#pragma once

namespace platform {

// An 8-bit channel in 16 bits: the byte repeated, so that 0xFF becomes 0xFFFF.
constexpr unsigned short Channel16(unsigned long byte) { return static_cast<unsigned short>((byte & 0xFF) * 0x101); }

// Sets red, green and blue of an X colour structure (XColor, XRenderColor) to an 0xRRGGBB colour.
template <class XColour>
void SetChannels(XColour& colour, unsigned long rgb) {
    colour.red = Channel16(rgb >> 16);
    colour.green = Channel16(rgb >> 8);
    colour.blue = Channel16(rgb);
}

}  // namespace platform
