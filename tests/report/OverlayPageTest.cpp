#include "BackgroundProcess.h"
#include "Files.h"
#include "MatchFiles.h"
#include "Process.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace scorvane::test {
namespace {

const std::string kHostile = "<img src=x onerror=alert(1)>";

std::optional<std::string> chromium() {
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
        if (::access(path, X_OK) == 0) {
            return path;
        }
    }
    return std::nullopt;
}

// A session of two modes, one up and one down, written by the watch as its overlay.
std::string writeOverlay(const TempDir& season) {
    auto before = duel("20261215T190000", "Doubles_Ranked", true, 1100.0f);
    before.players[0].name = kHostile;
    writeMatch(season.path(), before);
    const struct {
        const char* time;
        const char* mode;
        bool win;
        float mmr;
    } matches[] = {
        {"20261215T200500", "Doubles_Ranked", true, 1110.5f},
        {"20261215T201500", "Doubles_Ranked", true, 1121.0f},
        {"20261215T202500", "<b>Duel</b>", false, 690.0f},
        {"20261215T203500", "<b>Duel</b>", false, 681.25f},
    };
    for (const auto& m : matches) {
        auto match = duel(m.time, m.mode, m.win, m.mmr);
        match.players[0].name = kHostile;
        match.players[0].goals = 7;
        match.players[0].saves = 5;
        match.players[0].shots = 9;
        match.players[0].mvp = 1;
        writeMatch(season.path(), match);
    }
    const auto page = season / "overlay.html";
    BackgroundProcess watch({SCORVANE_REPORT_PROGRAM, "--watch", "--session-start",
                             "20261215T200000", "--overlay", page, season.path().string()});
    EXPECT_TRUE(BackgroundProcess::waitFor([&] { return std::filesystem::exists(page); }));
    watch.interrupt();
    EXPECT_EQ(watch.wait(), 0) << watch.err();
    return page;
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    }
    return value;
}

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

// An 8-bit RGBA PNG without interlacing, as Chromium's screenshots are.
Image decodePng(const std::string& png) {
    Image image;
    std::string compressed;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const auto length = bigEndian(png, at);
        const auto type = png.substr(at + 4, 4);
        if (type == "IHDR") {
            image.width = bigEndian(png, at + 8);
            image.height = bigEndian(png, at + 12);
            EXPECT_EQ(png[at + 16], 8); // bits per channel
            EXPECT_EQ(png[at + 17], 6); // RGBA
            EXPECT_EQ(png[at + 20], 0); // no interlacing
        } else if (type == "IDAT") {
            compressed += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> raw((stride + 1) * image.height);
    uLongf rawSize = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(compressed.data()),
                         compressed.size()),
              Z_OK);
    image.rgba.resize(stride * image.height);
    for (std::size_t y = 0; y < image.height; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* in = &raw[y * (stride + 1) + 1];
        std::uint8_t* out = &image.rgba[y * stride];
        const std::uint8_t* up = y > 0 ? out - stride : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            const int a = i >= 4 ? out[i - 4] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= 4 ? up[i - 4] : 0;
            int predicted = 0;
            switch (filter) {
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                predicted = (a + b) / 2;
                break;
            case 4: {
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default:
                break;
            }
            out[i] = static_cast<std::uint8_t>(in[i] + predicted);
        }
    }
    return image;
}

TEST(OverlayPage, ChromiumPaintsTheTextInItsColoursOnATransparentPage) {
    const auto browser = chromium();
    if (!browser) {
        GTEST_SKIP() << "chromium is not installed, so the overlay was not opened in a browser "
                        "(apt-get install chromium)";
    }
    TempDir season;
    const auto page = writeOverlay(season);
    // The page's text is checked without a browser; here only what a browser paints.
    TempDir profile;
    const auto shot = season / "shot.png";
    // Painted over nothing: what is not text stays see-through, and the text has its colours.
    const std::vector<std::string> screenshot = {"timeout",
                                                 "120",
                                                 *browser,
                                                 "--headless",
                                                 "--no-sandbox",
                                                 "--disable-gpu",
                                                 "--no-first-run",
                                                 "--disable-background-networking",
                                                 "--disable-component-update",
                                                 "--disable-sync",
                                                 "--hide-scrollbars",
                                                 "--user-data-dir=" + profile.path().string(),
                                                 "--default-background-color=00000000",
                                                 "--window-size=1000,400",
                                                 "--screenshot=" + shot,
                                                 "file://" + page};
    const auto taken = runProcess(screenshot, "", {}, std::chrono::seconds(150));
    ASSERT_EQ(taken.exitCode, 0) << taken.err;
    const auto image = decodePng(readFile(shot));
    ASSERT_EQ(image.width, 1000u);
    std::size_t clear = 0, green = 0, red = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const auto* p = image.at(x, y);
            clear += p[3] == 0;
            green += p[3] == 255 && p[1] > 150 && p[0] < 120;
            red += p[3] == 255 && p[0] > 200 && p[1] < 150;
        }
    }
    EXPECT_EQ(image.at(0, 0)[3], 0);
    EXPECT_EQ(image.at(999, 399)[3], 0);
    EXPECT_GT(clear, image.rgba.size() / 4 / 2);
    EXPECT_GT(green, 100u);
    EXPECT_GT(red, 100u);
}

} // namespace
} // namespace scorvane::test
