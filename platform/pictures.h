// The picture object: decoded pictures, and saving one as a Windows bitmap.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

// How a decoded picture's pixels lie in memory, three bytes a pixel and no fill between rows.
enum class PixelLayout {
    Rgb,         // rows top first, red-green-blue
    BitmapRows,  // rows bottom first, blue-green-red: a 24-bit bitmap file's rows
};

// A decoded picture.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // the pixels, laid out as layout says
    PixelLayout layout = PixelLayout::Rgb;

    bool Empty() const { return width == 0 || height == 0; }
    // The row y from the top, its pixels in the layout's byte order.
    const std::uint8_t* Row(int y) const { return rgb.data() + RowOffset(y); }
    std::uint8_t* Row(int y) { return rgb.data() + RowOffset(y); }

private:
    std::size_t RowOffset(int y) const {
        const int stored = layout == PixelLayout::BitmapRows ? height - 1 - y : y;
        return static_cast<std::size_t>(stored) * static_cast<std::size_t>(width) * 3;
    }
};

// Decodes a picture on a second thread, so that the decoding overlaps whatever the caller does next.
// Start it only where no fork can follow while it runs. A process forked meanwhile has no such thread:
// Take there never waits, it decodes on the calling thread instead.
class PictureDecode {
public:
    explicit PictureDecode(std::function<Picture()> decode);
    ~PictureDecode();  // waits for the thread
    PictureDecode(const PictureDecode&) = delete;
    PictureDecode& operator=(const PictureDecode&) = delete;

    // The decoded picture, once; raises what the decoding raised. Waits for the thread.
    Picture Take();

private:
    bool Settle();  // joins the thread: true when its result stands

    std::function<Picture()> decode_;
    int owner_;  // the process that started the thread
    std::unique_ptr<std::thread> thread_;
    Picture picture_;
    std::exception_ptr error_;
};

// Decodes a JPEG (libjpeg-turbo) or a 24-bit Windows bitmap into the layout asked for. Raises
// RuntimeError(ErrInvalidPicture) on data it cannot read.
Picture LoadPicture(std::span<const std::uint8_t> data, PixelLayout layout = PixelLayout::Rgb);

// The bytes of a 24-bit Windows bitmap file: 14-byte file header, 40-byte information header,
// rows bottom first from byte 54, blue-green-red, each row padded to 4 bytes.
std::vector<std::uint8_t> EncodeBitmap(const Picture& picture);

// SavePicture: writes the picture to a Windows path as a 24-bit bitmap. Raises the file errors of files.h.
void SavePicture(const Picture& picture, std::string_view path);

}  // namespace platform
