// LoadGLTextures: the panorama picture, chosen by the largest texture size OpenGL takes, goes through a
// scratch bitmap file into the one texture. Every statement that can fail is skipped and the next runs;
// the result is true whatever failed.
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/littleendian.h"
#include "platform/pictures.h"
#include "viewer/Form1.h"
#include "viewer/Texture.h"

namespace Texture {

namespace {

constexpr std::uint32_t kInfoHeaderSize = InfoHeaderBytes;
constexpr std::uint16_t kUploadBitsPerPixel = 24;
constexpr std::uint32_t kBytesPerPixel = kUploadBitsPerPixel / 8;
constexpr std::uint32_t kUncompressed = 0;  // BI_RGB
constexpr std::uint32_t kRowAlignment = 4;  // rows in the file, and OpenGL's unpack alignment

// Offsets of the fields in BITMAPINFOHEADER.
constexpr std::size_t kBiSize = 0;
constexpr std::size_t kBiWidth = 4;
constexpr std::size_t kBiHeight = 8;
constexpr std::size_t kBiBitCount = 14;
constexpr std::size_t kBiCompression = 16;

using platform::GetI32;
using platform::GetU16;
using platform::GetU32;

}  // namespace

std::optional<PixelRows> CheckScratchBitmap(std::span<const std::uint8_t, InfoHeaderBytes> infoHeader,
                                            std::uint64_t bytesAfterHeaders) {
    const std::int32_t width = GetI32(infoHeader, kBiWidth);
    const std::int32_t height = GetI32(infoHeader, kBiHeight);
    if (GetU32(infoHeader, kBiSize) != kInfoHeaderSize || GetU16(infoHeader, kBiBitCount) != kUploadBitsPerPixel ||
        GetU32(infoHeader, kBiCompression) != kUncompressed || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    // In 64 bits, so that no product wraps: a wrapped count would make the buffer smaller than the upload.
    const std::uint64_t rowBytes =
        (static_cast<std::uint64_t>(width) * kBytesPerPixel + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    const std::uint64_t totalBytes = rowBytes * static_cast<std::uint64_t>(height);
    if (totalBytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
        totalBytes > bytesAfterHeaders) {
        return std::nullopt;
    }
    return PixelRows{width, height, static_cast<std::uint32_t>(rowBytes), static_cast<std::uint32_t>(totalBytes)};
}

}  // namespace Texture

namespace {

constexpr GLint kLowQualityTextureSize = 1024;  // exactly this picks the small picture
constexpr GLint kThreeComponents = 3;

// The open scratch file; like a statement on a file number that is not open, raises when there is none.
platform::BinaryFile& Opened(std::optional<platform::BinaryFile>& file) {
    if (!file || !file->IsOpen()) throw platform::RuntimeError(platform::ErrBadFileNameOrNumber);
    return *file;
}

std::uint64_t BytesAfterHeaders(const char* windowsPath) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(platform::MapPath(windowsPath), error);
    constexpr std::uintmax_t kHeaders = Texture::FileHeaderBytes + Texture::InfoHeaderBytes;
    return error || size < kHeaders ? 0 : size - kHeaders;
}

}  // namespace

bool Form1Window::LoadGLTextures() {
    using platform::ResumeNext;
    bool result = false;
    // Should the program end while the scratch files exist (a signal, a lost server), they go first.
    const platform::RemovedAtExit scratchFolder = platform::RemoveAtExit(Texture::ScratchFolder);
    const platform::RemovedAtExit scratchBitmap = platform::RemoveAtExit(Texture::ScratchBitmap);

    GLint maxTextureSize = 0;  // stays 0 when the query writes nothing (no current context)
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);

    ResumeNext([&] { platform::Kill(Texture::ScratchBitmap); });
    ResumeNext([&] { platform::RmDir(Texture::ScratchFolder); });
    ResumeNext([&] { platform::MkDir(Texture::ScratchFolder); });
    const bool lowQuality = maxTextureSize == kLowQualityTextureSize;
    platform::PictureBox& source = lowQuality ? Foto_Kucuk : Foto_Buyuk;
    platform::PictureBox& notice = lowQuality ? Foto_Dusuk_Mesaj : Foto_Orta_Mesaj;
    ResumeNext([&] { platform::SavePicture(source.Picture(), Texture::ScratchBitmap); });
    ResumeNext([&] { notice.SetVisible(true); });

    // Headers that the read finds no bytes for stay zero, and so describe no picture.
    std::optional<platform::BinaryFile> file;
    std::array<std::uint8_t, Texture::FileHeaderBytes> fileHeader{};
    std::array<std::uint8_t, Texture::InfoHeaderBytes> infoHeader{};
    std::uint64_t bytesAfterHeaders = 0;
    ResumeNext([&] { file.emplace(Texture::ScratchBitmap); });
    ResumeNext([&] { Opened(file).Get(fileHeader.data(), fileHeader.size()); });  // read past; none of it is used
    ResumeNext([&] { Opened(file).Get(infoHeader.data(), infoHeader.size()); });
    ResumeNext([&] { bytesAfterHeaders = BytesAfterHeaders(Texture::ScratchBitmap); });

    // The headers are believed only as far as the file bears them out: anything else uploads an empty
    // picture, as a failed save does, and the sphere shows without it.
    const std::optional<Texture::PixelRows> rows = Texture::CheckScratchBitmap(infoHeader, bytesAfterHeaders);
    std::vector<std::uint8_t> pixels;
    GLsizei width = 0;
    GLsizei height = 0;
    if (rows) {
        // The saved picture is not needed any more, and its memory is already in use: the rows are read
        // into it, which spares the fresh pages a new buffer of that size would fault in.
        ResumeNext([&] { pixels = source.TakePicture().rgb; });
        if (pixels.size() < rows->totalBytes) pixels.resize(rows->totalBytes);
        ResumeNext([&] {
            if (Opened(file).Get(pixels.data(), rows->totalBytes) == rows->totalBytes) {
                width = rows->width;
                height = rows->height;
            }
        });
    }
    ResumeNext([&] { Opened(file).Close(); });

    View.TextureNames[0] = 0;
    View.TextureNames[1] = 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    View.TextureNames[0] = static_cast<std::int32_t>(name);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(View.TextureNames[0]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, kThreeComponents, width, height, 0, GL_BGR_EXT, GL_UNSIGNED_BYTE,
                 width > 0 ? pixels.data() : nullptr);
    result = true;

    ResumeNext([&] { platform::Kill(Texture::ScratchBitmap); });
    ResumeNext([&] { platform::RmDir(Texture::ScratchFolder); });
    return result;
}
