/*
 * Draws lines of text into an RGBA image with FreeType. A first pass measures the lines to size
 * the page, and a second places the glyphs from a pen position and a baseline.
 */
#include "RenderedText.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <stdexcept>

namespace testsupport {
namespace {

constexpr const char* fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class Font {
public:
    explicit Font(int pixelSize) {
        if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType did not start");
        if (FT_New_Face(library_, fontFile, 0, &face_) != 0) {
            // The destructor does not run when the constructor throws, so the library is released
            // here.
            FT_Done_FreeType(library_);
            throw std::runtime_error(std::string("missing font ") + fontFile);
        }
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize));
    }
    ~Font() {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    // The returned slot belongs to the face and is overwritten by the next call, so use it before
    // loading another character.
    FT_GlyphSlot glyph(char c) {
        FT_Load_Char(face_, static_cast<unsigned char>(c), FT_LOAD_RENDER);
        return face_->glyph;
    }
    int advance(const std::string& text) {
        int width = 0;
        // FreeType advances are in 1/64 pixel, hence the shift by 6.
        for (const char c : text) width += static_cast<int>(glyph(c)->advance.x >> 6);
        return width;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

}  // namespace

vyra::VyraImage renderTextLines(const std::vector<std::string>& lines, int pixelSize) {
    Font font(pixelSize);
    const int margin = pixelSize;
    const int lineHeight = pixelSize * 3 / 2;
    int width = 0;
    for (const auto& line : lines) width = std::max(width, font.advance(line));
    width += 2 * margin;
    const int height = 2 * margin + lineHeight * static_cast<int>(lines.size());
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 255);

    for (std::size_t row = 0; row < lines.size(); ++row) {
        int penX = margin;
        // At 32 pixels the margin is 32 and the line height 48, so the baselines lie at 64, 112
        // and so on.
        const int baseline = margin + lineHeight * static_cast<int>(row) + pixelSize;
        for (const char c : lines[row]) {
            const auto glyph = font.glyph(c);
            const auto& bitmap = glyph->bitmap;
            for (unsigned y = 0; y < bitmap.rows; ++y) {
                for (unsigned x = 0; x < bitmap.width; ++x) {
                    const int px = penX + glyph->bitmap_left + static_cast<int>(x);
                    const int py = baseline - glyph->bitmap_top + static_cast<int>(y);
                    // A glyph may reach outside its advance box; pixels off the page are skipped
                    // instead of written out of bounds.
                    if (px < 0 || py < 0 || px >= width || py >= height) continue;
                    const auto ink = bitmap.buffer[y * bitmap.pitch + x];
                    auto* pixel = &rgba[(static_cast<std::size_t>(py) * width + px) * 4];
                    for (int channel = 0; channel < 3; ++channel) {
                        // Full ink of 255 gives black. Taking the minimum keeps the darker value
                        // where neighbouring glyphs overlap, and alpha stays 255.
                        pixel[channel] = static_cast<std::uint8_t>(std::min<int>(pixel[channel], 255 - ink));
                    }
                }
            }
            penX += static_cast<int>(glyph->advance.x >> 6);
        }
    }
    return vyra::VyraImage(width, height, std::move(rgba));
}

}  // namespace testsupport
