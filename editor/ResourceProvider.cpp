/*
 * Serves the page's files to the browser view from data compiled into the module. A request path
 * is matched against a fixed table; the matching row's embedded name is looked up in PageAssets,
 * and its bytes are copied into a new vector and paired with the row's MIME type. Both "/" and
 * "/index.html" give the same page. An unknown path, or a row whose embedded data cannot be found,
 * gives no resource.
 */
#include "ResourceProvider.h"

#include <PageAssets.h>

namespace
{
// One servable file: the request path it answers, the name it is compiled under, and the content
// type sent with it.
struct PageFile
{
    const char* path;
    const char* embeddedName;
    const char* mimeType;
};

// Tested in this order; the comparison is exact and case-sensitive, and
// nothing in a request path is decoded or stripped.
constexpr PageFile pageFiles[] {
    { "/",                                "index_html",              "text/html" },
    { "/index.html",                      "index_html",              "text/html" },
    { "/js/juce/index.js",                "index_js",                "application/javascript" },
    { "/js/i18n.js",                      "i18n_js",                 "application/javascript" },
    { "/js/juce/check_native_interop.js", "check_native_interop_js", "application/javascript" },
    { "/img/paper1.jpg",                  "paper1_jpg",              "image/jpeg" },
    { "/img/butterfly2_bw.png",           "butterfly2_bw_png",       "image/png" },
    { "/modules/preset-manager.js",       "presetmanager_js",        "application/javascript" },
    { "/css/eb-garamond.css",             "ebgaramond_css",          "text/css; charset=utf-8" },
    { "/fonts/EBGaramond-Regular.woff2",  "EBGaramondRegular_woff2", "font/woff2" },
    { "/fonts/EBGaramond-Italic.woff2",   "EBGaramondItalic_woff2",  "font/woff2" },
    { "/fonts/EBGaramond-Bold.woff2",     "EBGaramondBold_woff2",    "font/woff2" },
};
} // namespace

namespace PageFiles
{
std::optional<juce::WebBrowserComponent::Resource> getResource (const juce::String& path)
{
    for (const auto& file : pageFiles)
    {
        if (path != file.path)
            continue;

        int size = 0;
        const auto* data = PageAssets::getNamedResource (file.embeddedName, size);

        // A matching row without data ends the search; no later row is tried.
        if (data == nullptr)
            return std::nullopt;

        const auto* bytes = reinterpret_cast<const std::byte*> (data);
        // The bytes are copied, so the returned resource owns its own buffer.
        return juce::WebBrowserComponent::Resource { std::vector<std::byte> (bytes, bytes + size),
                                                     juce::String (file.mimeType) };
    }

    return std::nullopt;
}
} // namespace PageFiles
