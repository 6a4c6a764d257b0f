// Colours: 0xRRGGBB as the program gives them, the 16-bit channels that X's colour structures take, and
// where a visual puts each channel in its pixels.
#pragma once
#include "platform/xlib.h"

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

// Where a channel lies in a pixel: the bits of its mask, worked out once for the mask.
class ChannelPlace {
public:
    explicit ChannelPlace(unsigned long mask) : mask_(mask) {
        if (mask == 0) return;
        while (!((mask >> shift_) & 1)) ++shift_;
        while ((mask >> (shift_ + bits_)) & 1) ++bits_;
    }

    // The 8-bit value of the channel placed in those bits.
    unsigned long Of(unsigned value8) const {
        if (mask_ == 0) return 0;
        const unsigned long v = bits_ >= 8 ? static_cast<unsigned long>(value8) << (bits_ - 8) : value8 >> (8 - bits_);
        return (v << shift_) & mask_;
    }

private:
    unsigned long mask_;
    int shift_ = 0;
    int bits_ = 0;
};

// The three channels of a visual's pixels.
class PixelPlaces {
public:
    explicit PixelPlaces(const Visual* visual)
        : red_(visual->red_mask), green_(visual->green_mask), blue_(visual->blue_mask) {}

    unsigned long Of(unsigned red, unsigned green, unsigned blue) const {
        return red_.Of(red) | green_.Of(green) | blue_.Of(blue);
    }

private:
    ChannelPlace red_, green_, blue_;
};

}  // namespace platform
