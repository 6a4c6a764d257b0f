#include "platform/pictures.h"

#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/littleendian.h"

namespace platform {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;  // 54
constexpr std::uint16_t kBitsPerPixel = 24;
constexpr std::uint32_t kCompressionNone = 0;        // BI_RGB
constexpr std::int32_t kPixelsPerMetre = 2835;       // 72 dots per inch
constexpr std::size_t kBytesPerPixel = 3;
// Larger pictures are refused rather than allocated (a damaged header can claim 65535 x 65535).
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

[[noreturn]] void InvalidPicture() { throw RuntimeError(ErrInvalidPicture); }

// A 24-bit row padded to a multiple of 4 bytes.
std::uint64_t PaddedRowBytes(std::uint64_t width) { return (width * kBytesPerPixel + 3) / 4 * 4; }

// --- Windows bitmap ---

// The bytes of a 24-bit bitmap file, made piece by piece from a picture: the two headers, then a few
// rows at a time, converted into one small buffer that every piece reuses.
class BitmapPieces {
public:
    explicit BitmapPieces(const Picture& picture) : picture_(picture) {
        if (picture.width <= 0 || picture.height <= 0) InvalidPicture();
        width_ = static_cast<std::uint64_t>(picture.width);
        const std::uint64_t height = static_cast<std::uint64_t>(picture.height);
        if (picture.rgb.size() != width_ * height * kBytesPerPixel) InvalidPicture();
        rowBytes_ = PaddedRowBytes(width_);
        const std::uint64_t imageSize = rowBytes_ * height;
        if (kPixelOffset + imageSize > std::numeric_limits<std::uint32_t>::max()) InvalidPicture();
        fileBytes_ = kPixelOffset + imageSize;
        rowsLeft_ = height;

        // BITMAPFILEHEADER
        buffer_.push_back('B');
        buffer_.push_back('M');
        PutU32(buffer_, static_cast<std::uint32_t>(fileBytes_));         // bfSize
        PutU16(buffer_, 0);                                              // bfReserved1
        PutU16(buffer_, 0);                                              // bfReserved2
        PutU32(buffer_, static_cast<std::uint32_t>(kPixelOffset));       // bfOffBits
        // BITMAPINFOHEADER
        PutU32(buffer_, static_cast<std::uint32_t>(kInfoHeaderSize));    // biSize
        PutI32(buffer_, picture.width);                                  // biWidth
        PutI32(buffer_, picture.height);                                 // biHeight: positive, bottom row first
        PutU16(buffer_, 1);                                              // biPlanes
        PutU16(buffer_, kBitsPerPixel);                                  // biBitCount
        PutU32(buffer_, kCompressionNone);                               // biCompression
        PutU32(buffer_, static_cast<std::uint32_t>(imageSize));          // biSizeImage
        PutI32(buffer_, kPixelsPerMetre);                                // biXPelsPerMeter
        PutI32(buffer_, kPixelsPerMetre);                                // biYPelsPerMeter
        PutU32(buffer_, 0);                                              // biClrUsed
        PutU32(buffer_, 0);                                              // biClrImportant
    }

    std::uint64_t FileBytes() const { return fileBytes_; }

    // The next piece: the headers first, then rows bottom first; empty after the last row.
    std::span<const std::uint8_t> Next() {
        if (!headerGiven_) {
            headerGiven_ = true;
            return buffer_;
        }
        const std::uint64_t pixelBytes = width_ * kBytesPerPixel;
        const std::uint64_t rows = std::min(rowsLeft_, std::max<std::uint64_t>(1, kPieceBytes / rowBytes_));
        if (rows == 0) return {};
        if (picture_.layout == PixelLayout::BitmapRows && pixelBytes == rowBytes_) {
            // The picture's memory is the file's rows already: the piece is a part of it.
            const std::uint64_t done = static_cast<std::uint64_t>(picture_.height) - rowsLeft_;
            rowsLeft_ -= rows;
            return std::span<const std::uint8_t>(picture_.rgb).subspan(done * rowBytes_, rows * rowBytes_);
        }
        buffer_.resize(rows * rowBytes_);
        std::uint8_t* out = buffer_.data();
        for (std::uint64_t i = 0; i < rows; ++i) {
            const int y = static_cast<int>(--rowsLeft_);  // from the bottom up
            const std::uint8_t* in = picture_.Row(y);
            if (picture_.layout == PixelLayout::BitmapRows) {
                std::memcpy(out, in, pixelBytes);  // already in the file's order
                out += pixelBytes;
            } else {
                for (std::uint64_t x = 0; x < width_; ++x, in += 3, out += 3) {
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                }
            }
            for (std::uint64_t fill = pixelBytes; fill < rowBytes_; ++fill) *out++ = 0;
        }
        return buffer_;
    }

private:
    // Large enough that the writes stay few (many small ones slow the file system down, on writing and
    // on deleting), small enough that the buffer is soon warm and stays so.
    static constexpr std::uint64_t kPieceBytes = 1024 * 1024;

    const Picture& picture_;
    std::uint64_t width_ = 0;
    std::uint64_t rowBytes_ = 0;
    std::uint64_t fileBytes_ = 0;
    std::uint64_t rowsLeft_ = 0;
    bool headerGiven_ = false;
    std::vector<std::uint8_t> buffer_;
};


// Reads an uncompressed 24-bit bitmap with an information header of 40 bytes or one of its longer
// successors; rows bottom first (positive height) or top first (negative height).
Picture DecodeBitmap(std::span<const std::uint8_t> data, PixelLayout layout) {
    if (data.size() < kPixelOffset) InvalidPicture();
    const std::uint32_t pixelOffset = GetU32(data, 10);
    const std::uint32_t infoSize = GetU32(data, 14);
    const std::int32_t width = GetI32(data, 18);
    const std::int32_t height = GetI32(data, 22);
    const std::uint16_t planes = GetU16(data, 26);
    const std::uint16_t bitCount = GetU16(data, 28);
    const std::uint32_t compression = GetU32(data, 30);
    if (infoSize < kInfoHeaderSize || planes != 1 || bitCount != kBitsPerPixel ||
        compression != kCompressionNone || width <= 0 || height == 0 ||
        height == std::numeric_limits<std::int32_t>::min()) {
        InvalidPicture();
    }
    const bool bottomUp = height > 0;
    const std::uint64_t rows = bottomUp ? static_cast<std::uint64_t>(height) : static_cast<std::uint64_t>(-height);
    const std::uint64_t rowBytes = PaddedRowBytes(static_cast<std::uint64_t>(width));
    if (static_cast<std::uint64_t>(width) * rows > kMaxPixels) InvalidPicture();
    if (pixelOffset < kFileHeaderSize + infoSize || pixelOffset > data.size() ||
        rowBytes * rows > data.size() - pixelOffset) {
        InvalidPicture();
    }

    Picture picture;
    picture.width = width;
    picture.height = static_cast<int>(rows);
    picture.layout = layout;
    picture.rgb.resize(static_cast<std::size_t>(width) * rows * kBytesPerPixel);
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>(width) * kBytesPerPixel;
    for (std::uint64_t y = 0; y < rows; ++y) {
        const std::uint64_t fileRow = bottomUp ? rows - 1 - y : y;
        const std::uint8_t* in = data.data() + pixelOffset + fileRow * rowBytes;
        std::uint8_t* out = picture.Row(static_cast<int>(y));
        if (layout == PixelLayout::BitmapRows) {
            std::memcpy(out, in, pixelBytes);
            continue;
        }
        for (std::int32_t x = 0; x < width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return picture;
}

// --- JPEG through libjpeg-turbo ---

// libjpeg reports a fatal error by calling error_exit, which must not return; it jumps back to the
// decoder, which then raises the runtime error. Messages are never printed.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool endedEarly;
};

void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

void JpegMessage(j_common_ptr info, int level) {
    // A file that ends before its last row gives only a warning; the picture is not whole, so it counts.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
        reinterpret_cast<JpegErrors*>(info->err)->endedEarly = true;
    }
}

// Decodes into picture; false when libjpeg finds the data broken. Nothing with a destructor is made
// between setjmp and the decoding, so the jump skips no clean-up.
bool DecodeJpegInto(std::span<const std::uint8_t> data, PixelLayout layout, Picture& picture) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegFail;
    errors.manager.emit_message = JpegMessage;
    errors.endedEarly = false;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    // The size the header declares is checked before libjpeg allocates anything for it: a progressive
    // picture makes it allocate buffers for the whole image when decompression starts.
    const std::uint64_t pixels = std::uint64_t{info.image_width} * info.image_height;
    if (pixels == 0 || pixels > kMaxPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = layout == PixelLayout::BitmapRows ? JCS_EXT_BGR : JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != static_cast<int>(kBytesPerPixel) ||
        std::uint64_t{info.output_width} * info.output_height != pixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    picture.layout = layout;
    picture.rgb.resize(pixels * kBytesPerPixel);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.Row(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return !errors.endedEarly;
}

}  // namespace

Picture LoadPicture(std::span<const std::uint8_t> data, PixelLayout layout) {
    if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
        Picture picture;
        if (!DecodeJpegInto(data, layout, picture)) InvalidPicture();
        return picture;
    }
    if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return DecodeBitmap(data, layout);
    InvalidPicture();
}

PictureDecode::PictureDecode(std::function<Picture()> decode) : decode_(std::move(decode)), owner_(getpid()) {
    try {
        thread_ = std::make_unique<std::thread>([this] {
            try {
                picture_ = decode_();
            } catch (...) {
                error_ = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: Take decodes on the caller's thread.
    }
}

PictureDecode::~PictureDecode() { Settle(); }

bool PictureDecode::Settle() {
    if (!thread_) return false;
    if (getpid() == owner_) {
        thread_->join();
        thread_.reset();
        return true;
    }
    // A forked copy of the process: the thread lives in the parent only, and waiting for it here would
    // never end. Its object is left as it is, never joined nor destroyed.
    static_cast<void>(thread_.release());
    return false;
}

Picture PictureDecode::Take() {
    if (!Settle()) return decode_();
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return std::move(picture_);
}

std::vector<std::uint8_t> EncodeBitmap(const Picture& picture) {
    BitmapPieces pieces(picture);
    std::vector<std::uint8_t> out;
    out.reserve(pieces.FileBytes());
    for (std::span<const std::uint8_t> piece = pieces.Next(); !piece.empty(); piece = pieces.Next())
        out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

void SavePicture(const Picture& picture, std::string_view path) {
    // Written a few rows at a time from the picture itself: no copy of the whole file is ever made.
    BitmapPieces pieces(picture);
    WriteWholeFile(path, [&pieces] { return pieces.Next(); });
}

}  // namespace platform
