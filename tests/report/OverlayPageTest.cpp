/*
 * Runs the report program in watch mode on made-up seasons and checks the overlay page it writes,
 * in Chromium too where that is installed. The match files are written first, then watchOverlay
 * starts the watch, waits for the page and stops the watch, and the tests work on the finished
 * file. One test takes a screenshot, unpacks the PNG with a small decoder and counts pixels by
 * colour. The other reads the page's text, then loads two overlays in frames and lets a script
 * measure their lines.
 */
#include "BackgroundProcess.h"
#include "BuiltFiles.h"
#include "Files.h"
#include "MatchFiles.h"
#include "Process.h"
#include "TempDir.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace scorvane::test {
namespace {

// A player name that is markup: put into the page unescaped, it would become an image element
// instead of text.
const std::string kHostile = "<img src=x onerror=alert(1)>";

// The first of the two paths that this user may execute, or nothing, in which case the callers
// skip their browser checks.
std::optional<std::string> chromium() {
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
        if (::access(path, X_OK) == 0) {
            return path;
        }
    }
    return std::nullopt;
}

// The overlay the watch writes for the season in folder, from 2026-12-15 20:00 on.
std::string watchOverlay(const std::filesystem::path& folder) {
    const auto page = (folder / "overlay.html").string();
    BackgroundProcess watch({reportProgram(), "--watch", "--session-start", "20261215T200000",
                             "--overlay", page, folder.string()});
    // The watch runs until it is stopped, so the page has to exist before the interrupt. These are
    // EXPECTs, not ASSERTs: after a failure the path is still returned, and the caller fails when
    // it uses the page.
    EXPECT_TRUE(BackgroundProcess::waitFor([&] { return std::filesystem::exists(page); }));
    watch.interrupt();
    EXPECT_EQ(watch.wait(), 0) << watch.err();
    return page;
}

// A session of two modes, one up and one down, written by the watch as its overlay.
std::string writeOverlay(const TempDir& season) {
    // Played at 19:00, an hour before the session start that watchOverlay passes, so this match
    // lies outside the session.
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
    return watchOverlay(season.path());
}

// Reads the four bytes from at on, highest first: 00 00 03 E8 gives 1000. bytes.at throws
// std::out_of_range if the text ends too early.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Without the cast a byte from 0x80 up could be negative where char is signed, and its
        // sign bits would overwrite the higher bytes already read.
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    }
    return value;
}

// Pixels row by row from the top, four bytes each in the order red, green, blue, alpha, with no
// padding between rows.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
    // Points at the red byte of a pixel; p[3] is its alpha. x and y must lie inside the image, as
    // nothing checks them here. In an image 1000 wide, pixel (999, 399) starts at byte (399 * 1000
    // + 999) * 4 = 1599996.
    const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

// An 8-bit RGBA PNG without interlacing, as Chromium's screenshots are.
Image decodePng(const std::string& png) {
    Image image;
    std::string compressed;
    // A PNG starts with 8 signature bytes. After them come chunks: 4 bytes of length, 4 of type,
    // the data, then a 4-byte checksum. The condition makes sure that length and type can be read.
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const auto length = bigEndian(png, at);
        const auto type = png.substr(at + 4, 4);
        if (type == "IHDR") {
            image.width = bigEndian(png, at + 8);
            image.height = bigEndian(png, at + 12);
            // The chunk's data starts at at + 8, with width and height taking 8 bytes. Depth is
            // therefore at at + 16, colour type at at + 17 and the interlace method at at + 20.
            // The unfiltering below relies on all three, since it steps by four bytes a pixel.
            EXPECT_EQ(png[at + 16], 8); // bits per channel
            EXPECT_EQ(png[at + 17], 6); // RGBA
            EXPECT_EQ(png[at + 20], 0); // no interlacing
        } else if (type == "IDAT") {
            // The image data is one zlib stream that may be cut into chunks at any byte, so the
            // pieces are joined before they are unpacked.
            compressed += png.substr(at + 8, length);
        }
        // Length, type and checksum are 12 bytes that length does not count. The checksum is
        // stepped over without being compared.
        at += 12 + length;
    }
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    // Each row is preceded by one byte that names its filter. At 1000 by 400 the stride is 4000,
    // so raw holds 4001 * 400 = 1600400 bytes.
    std::vector<std::uint8_t> raw((stride + 1) * image.height);
    // uncompress reads the room available from rawSize and stores the unpacked size back into it.
    uLongf rawSize = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(compressed.data()),
                         compressed.size()),
              Z_OK);
    image.rgba.resize(stride * image.height);
    for (std::size_t y = 0; y < image.height; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* in = &raw[y * (stride + 1) + 1];
        std::uint8_t* out = &image.rgba[y * stride];
        // Points into the row already restored in the output, not the filtered input, so rows have
        // to be handled from top to bottom.
        const std::uint8_t* up = y > 0 ? out - stride : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            // The same channel of the pixel to the left (a), above (b) and above left (c).
            // Neighbours outside the image count as 0.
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
                // Takes the neighbour closest to a + b - c, with ties going to a, then b. For a =
                // 10, b = 20, c = 12, p is 18 and the distances are 8, 2 and 6, so b is used.
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            // Filter 0 stores the bytes as they are, so the prediction stays 0.
            default:
                break;
            }
            // The sum wraps at 256, as the filters are defined: 250 + 10 becomes 4.
            out[i] = static_cast<std::uint8_t>(in[i] + predicted);
        }
    }
    return image;
}

// The start of a browser command, to which the caller adds what to do and the page to open.
// timeout ends a browser that hangs after 120 seconds. The profile folder is a temporary one, so
// the user's own settings play no part, and it must outlive the run.
std::vector<std::string> headless(const std::string& browser, const TempDir& profile) {
    return {"timeout",
            "120",
            browser,
            "--headless",
            "--no-sandbox",
            "--disable-gpu",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--hide-scrollbars",
            "--user-data-dir=" + profile.path().string()};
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
    // Longer than the 120 seconds given to timeout, so that a hanging browser is ended by timeout
    // first and shows up as a failed exit status.
    const auto taken = runProcess(screenshot, "", {}, std::chrono::seconds(150));
    ASSERT_EQ(taken.exitCode, 0) << taken.err;
    const auto image = decodePng(readFile(shot));
    ASSERT_EQ(image.width, 1000u);
    // Adding a bool counts the pixels that meet a condition. Colours count on fully opaque pixels
    // only, which leaves out the blended edges of letters. The ranges are loose, so a shade may
    // change a little without failing the test.
    std::size_t clear = 0, green = 0, red = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const auto* p = image.at(x, y);
            clear += p[3] == 0;
            green += p[3] == 255 && p[1] > 150 && p[0] < 120;
            red += p[3] == 255 && p[0] > 200 && p[1] < 150;
        }
    }
    // The first and last pixel of the 1000 by 400 window, two opposite corners that no text may
    // reach.
    EXPECT_EQ(image.at(0, 0)[3], 0);
    EXPECT_EQ(image.at(999, 399)[3], 0);
    // rgba.size() / 4 is the number of pixels, 400000 here, so more than 200000 must be clear.
    EXPECT_GT(clear, image.rgba.size() / 4 / 2);
    EXPECT_GT(green, 100u);
    EXPECT_GT(red, 100u);
}

// One match of the wide player some minutes after 19:00, with figures as wide as a match gives.
MatchRows wideMatch(int minute, const std::string& mode, bool win, float mmr) {
    char time[32];
    // Minutes past 59 carry into the hour: 30 gives 19:30, before the session, 60 gives 20:00, its
    // start, and 156 gives 21:36.
    std::snprintf(time, sizeof time, "20261215T%02d%02d00", 19 + minute / 60, minute % 60);
    auto match = duel(time, mode, win, mmr);
    auto& own = match.players[0];
    own.name = "Wide Player Name That Keeps Going And Going";
    own.score = 1234;
    own.goals = 12;
    own.assists = 10;
    own.saves = 10;
    own.shots = 20;
    own.mvp = 1;
    return match;
}

// The size OBS users give the browser source: the page neither scrolls nor wraps a line, with
// one mode played many times or with more modes than there are rows.
TEST(OverlayPage, FitsItsBrowserSourceWhateverTheSession) {
    // Both seasons lie under one root so that frame.html can reach their overlays by relative
    // addresses.
    TempDir root;
    const auto one = root / "one";
    const auto six = root / "six";
    // One mode, 13 matches: the marks are the newest ten.
    const std::string results = "LLLWLWLWLWLWW";
    float mmr = 1990.0f;
    writeMatch(one, wideMatch(30, "Standard_Ranked", true, mmr)); // before the session
    for (std::size_t i = 0; i < results.size(); ++i) {
        // Steps of 9.25 are exact in a float. Seven losses and six wins take 1990 down to 1980.75,
        // and the last win is the +9.25 looked for below.
        mmr += results[i] == 'W' ? 9.25f : -9.25f;
        writeMatch(one, wideMatch(60 + static_cast<int>(i) * 8, "Standard_Ranked",
                                  results[i] == 'W', mmr));
    }
    // Six modes, two matches each, played in this order: the latest first, then the others
    // by when they were played, and the two played longest ago summed up.
    const std::vector<std::string> modes = {"Doubles_Ranked", "Duel_Ranked",        "Hoops",
                                            "Rumble",         std::string(60, 'M'), "Snow_Day"};
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const int minute = 60 + static_cast<int>(i) * 20;
        // The first match is won in modes 0, 2 and 4, the second in modes 0 and 1. The two oldest
        // modes thus stand at 2-0 and 1-1, which is the 3-1 of the summed row.
        writeMatch(six, wideMatch(minute, modes[i], i % 2 == 0, 1999.75f));
        writeMatch(six, wideMatch(minute + 10, modes[i], i < 2, 1899.5f));
    }

    const auto onePage = readFile(watchOverlay(one));
    EXPECT_EQ(textsOf(onePage, "class=\"sv-name\""), (std::vector<std::string>{"Standard_Ranked"}));
    // The marks are read from this one cell, because other parts of the page have spans with a
    // class too.
    const auto cell = onePage.find("<td class=\"sv-marks\">");
    ASSERT_NE(cell, std::string::npos) << onePage;
    std::string shown;
    for (const auto& mark :
         textsOf(onePage.substr(cell, onePage.find("</td>", cell) - cell), "<span class=")) {
        shown += mark;
    }
    EXPECT_EQ(shown, results.substr(3));
    EXPECT_NE(
        onePage.find("<span class=\"sv-win\">WIN</span> <span class=\"sv-mode\">Standard_Ranked"
                     "</span> <span class=\"sv-change sv-up\">+9.25</span>"),
        std::string::npos)
        << onePage;

    const auto sixPage = readFile(watchOverlay(six));
    EXPECT_EQ(textsOf(sixPage, "class=\"sv-name\""),
              (std::vector<std::string>{"Snow_Day", modes[4], "Rumble", "Hoops"}));
    EXPECT_NE(sixPage.find("<tr class=\"sv-more\"><td colspan=\"5\">+2 more modes: 3-1</td></tr>"),
              std::string::npos)
        << sixPage;

    // The checks of the text have already run, so without Chromium just the measuring is left out.
    const auto browser = chromium();
    if (!browser) {
        GTEST_SKIP() << "chromium is not installed, so the overlay was not measured in a browser "
                        "(apt-get install chromium)";
    }
    // The text stays "pending" until both frames have loaded, so a frame that fails to load cannot
    // pass for one without faults. An inline element that wraps has more than one client
    // rectangle; a block or cell has one but grows taller. With a line height of 20 the limit is
    // 34, which two lines of 40 exceed.
    writeFile(root / "frame.html", R"(<!DOCTYPE html><html><body><pre id="faults">pending</pre>
<iframe src="one/overlay.html" style="width:1000px;height:400px;border:0"></iframe>
<iframe src="six/overlay.html" style="width:1000px;height:400px;border:0"></iframe>
<script>
const faults = [];
let loaded = 0;
for (const frame of document.querySelectorAll('iframe')) {
  frame.addEventListener('load', () => {
    const doc = frame.contentDocument, root = doc.documentElement, name = frame.src;
    const fault = (what) => faults.push(name + ': ' + what);
    if (root.scrollWidth > 1000 || root.scrollHeight > 400) {
      fault('the page needs ' + root.scrollWidth + 'x' + root.scrollHeight);
    }
    for (const line of doc.querySelectorAll('.sv-session, td, .sv-latest')) {
      const lineHeight = parseFloat(getComputedStyle(line).lineHeight);
      const box = line.getBoundingClientRect();
      if (box.right > 1000 || box.bottom > 400) fault('"' + line.textContent + '" is cut');
      if (line.getClientRects().length !== 1 || line.clientHeight > 1.5 * lineHeight + 4) {
        fault('"' + line.textContent + '" wraps');
      }
    }
    if (++loaded === 2) {
      document.getElementById('faults').textContent = faults.length ? faults.join('; ') : 'none';
    }
  });
}
</script></body></html>
)");
    TempDir profile;
    auto dump = headless(*browser, profile);
    // A frame may look into a page beside it only with this switch.
    dump.insert(dump.end(), {"--allow-file-access-from-files", "--dump-dom",
                             "file://" + (root / "frame.html")});
    const auto dom = runProcess(dump);
    ASSERT_EQ(dom.exitCode, 0) << dom.err;
    // Passes on "none" alone: "pending" or a list of faults fails, and the whole document is
    // printed.
    EXPECT_EQ(textsOf(dom.out, "<pre id=\"faults\""), (std::vector<std::string>{"none"}))
        << dom.out;
}

} // namespace
} // namespace scorvane::test
