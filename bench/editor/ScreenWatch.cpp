#include "ScreenWatch.h"
#include "Clock.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace
{
constexpr int samplePeriodUs = 8000;

// The page's title sits at the left of its header, 16 px in and 8 to 34 px
// down; while its face loads the text is hidden, so the area shows paper.
constexpr int titleLeft = 16, titleTop = 10, titleRight = 180, titleBottom = 32;

// The meter column on the right may move on its own; a changing picture
// elsewhere means the page is still being built.
constexpr int meterColumnLeft = 620;

struct Rgb { int r, g, b; };

Rgb pixelAt (XImage* image, int x, int y)
{
    const auto p = XGetPixel (image, x, y);
    return { (int) ((p >> 16) & 0xff), (int) ((p >> 8) & 0xff), (int) (p & 0xff) };
}

// Aged paper: warm light pixels, red above blue (as the host check counts them).
bool showsPaper (XImage* image)
{
    int paper = 0, total = 0;

    for (int y = 0; y < image->height; y += 4)
        for (int x = 0; x < image->width; x += 4, ++total)
        {
            const auto c = pixelAt (image, x, y);
            paper += (c.r > 120 && c.r - c.b > 20 && c.g > c.b) ? 1 : 0;
        }

    return total > 0 && paper * 2 >= total;
}

bool showsTitleText (XImage* image)
{
    int ink = 0;

    for (int y = titleTop; y < titleBottom && y < image->height; ++y)
        for (int x = titleLeft; x < titleRight && x < image->width; ++x)
        {
            const auto c = pixelAt (image, x, y);
            ink += (c.r + c.g + c.b < 200) ? 1 : 0;
        }

    return ink >= 40;
}

std::size_t pictureHash (XImage* image)
{
    std::size_t hash = 0;

    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < meterColumnLeft && x < image->width; ++x)
            hash = hash * 1099511628211ull + (std::size_t) XGetPixel (image, x, y);

    return hash;
}
} // namespace

ScreenWatch::ScreenWatch (Area areaIn) : area (areaIn), worker ([this] { run(); }) {}

ScreenWatch::~ScreenWatch()
{
    stop = true;
    worker.join();
}

ScreenWatch::Seen ScreenWatch::seen() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return result;
}

void ScreenWatch::run()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    const auto root = DefaultRootWindow (display);
    std::optional<std::size_t> previousHash;

    while (! stop)
    {
        const auto now = epochMs();

        if (auto* image = XGetImage (display, root, area.x, area.y, (unsigned) area.width, (unsigned) area.height,
                                     AllPlanes, ZPixmap))
        {
            const auto paper = showsPaper (image);
            const auto text = paper && showsTitleText (image);
            const auto hash = pictureHash (image);
            XDestroyImage (image);

            const std::lock_guard<std::mutex> guard (lock);

            if (paper && ! result.paper)
                result.paper = now;

            if (text && ! result.text)
                result.text = now;

            if (previousHash != hash)
                result.lastChange = now;

            previousHash = hash;
        }

        usleep (samplePeriodUs);
    }

    XCloseDisplay (display);
}
