/*
 * Checks the page-file lookup from three sides. Each listed URL path must come back with its exact
 * MIME type and exactly the bytes of the file on disk it stands for. A set of near-miss paths must
 * get no resource at all. Two lookups of the same path must hand back independent byte buffers.
 * Expected bytes are read fresh from the source tree and the page-library directory named by
 * build-time macros, so the tests compare against whatever those folders hold when they run.
 */
#include "editor/ResourceProvider.h"

#include <gtest/gtest.h>

namespace
{
// One row of the expected table: the request path, the MIME string that must match exactly
// (charset parameter included), and the file whose contents are the expected body.
struct ServedFile
{
    const char* path;
    const char* mimeType;
    juce::File source;
};

// Only builds a path under the ui folder of SKARVEL_SOURCE_DIR; a missing file shows up later as a
// load failure in bytesOf.
juce::File uiFile (const char* relativePath)
{
    return juce::File (SKARVEL_SOURCE_DIR).getChildFile ("ui").getChildFile (relativePath);
}

// Files served under /js/juce/ come from this separate directory, not from the ui folder.
juce::File pageLibraryFile (const char* name)
{
    return juce::File (SKARVEL_JUCE_PAGE_LIBRARY_DIR).getChildFile (name);
}

// Copies the whole file into a byte vector so it compares with operator== against the resource's
// data. A failed load is a non-fatal failure naming the path, and the comparison then runs against
// an empty vector.
std::vector<std::byte> bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    const auto* data = static_cast<const std::byte*> (block.getData());
    return { data, data + block.getSize() };
}
} // namespace

// "/" and "/index.html" both map to index.html. Each row checks sizes first, so a mismatch prints
// two readable numbers before the full byte comparison.
TEST (ResourceProvider, ServesEveryPageFileWholeWithItsMimeType)
{
    const std::vector<ServedFile> table {
        { "/",                                "text/html",               uiFile ("index.html") },
        { "/index.html",                      "text/html",               uiFile ("index.html") },
        { "/js/juce/index.js",                "application/javascript",  pageLibraryFile ("index.js") },
        { "/js/i18n.js",                      "application/javascript",  uiFile ("js/i18n.js") },
        { "/js/juce/check_native_interop.js", "application/javascript",  pageLibraryFile ("check_native_interop.js") },
        { "/img/paper1.jpg",                  "image/jpeg",              uiFile ("img/paper1.jpg") },
        { "/img/butterfly2_bw.png",           "image/png",               uiFile ("img/butterfly2_bw.png") },
        { "/modules/preset-manager.js",       "application/javascript",  uiFile ("modules/preset-manager.js") },
        { "/css/eb-garamond.css",             "text/css; charset=utf-8", uiFile ("css/eb-garamond.css") },
        { "/fonts/EBGaramond-Regular.woff2",  "font/woff2",              uiFile ("fonts/EBGaramond-Regular.woff2") },
        { "/fonts/EBGaramond-Italic.woff2",   "font/woff2",              uiFile ("fonts/EBGaramond-Italic.woff2") },
        { "/fonts/EBGaramond-Bold.woff2",     "font/woff2",              uiFile ("fonts/EBGaramond-Bold.woff2") },
    };

    for (const auto& file : table)
    {
        SCOPED_TRACE (file.path);
        const auto resource = PageFiles::getResource (file.path);
        // Stops this test at the first missing resource, because dereferencing an empty optional
        // below would be undefined.
        ASSERT_TRUE (resource.has_value());
        EXPECT_EQ (resource->mimeType, file.mimeType);

        const auto expected = bytesOf (file.source);
        EXPECT_EQ (resource->data.size(), expected.size());
        EXPECT_TRUE (resource->data == expected);
    }
}

// Every path here resembles a served one but differs from it. The lookup must not fold case, strip
// a query or fragment, resolve "." or "..", decode percent escapes, accept a backslash, a missing
// or doubled slash, surrounding spaces or a trailing slash, or serve a directory or an unlisted
// file.
TEST (ResourceProvider, AnswersOnlyExactPaths)
{
    for (const auto* path : { "/INDEX.HTML", "/Index.html", "/index.html?v=2", "/index.html#top", "/?", "/#",
                              "index.html", "", " /", "/index.html ", "//", "/index.html/",
                              "/js/juce/", "/fonts/", "/img", "/js/../index.html", "/./index.html",
                              "/js/juce/../../index.html", "/%69ndex.html", "/index%2Ehtml", "/css/eb%2Dgaramond.css",
                              "/fonts/OFL.txt", "/js/juce/index.JS", "/FONTS/EBGaramond-Bold.woff2", "\\index.html" })
    {
        SCOPED_TRACE (path);
        EXPECT_FALSE (PageFiles::getResource (path).has_value());
    }
}

TEST (ResourceProvider, EachRequestGetsItsOwnCopy)
{
    auto first = PageFiles::getResource ("/css/eb-garamond.css");
    const auto second = PageFiles::getResource ("/css/eb-garamond.css");
    ASSERT_TRUE (first.has_value() && second.has_value());
    // Guards the write to index 0 below.
    ASSERT_FALSE (first->data.empty());

    // If lookups shared one buffer, this write would also show in the second copy and in the fresh
    // third lookup.
    first->data[0] = std::byte { 0 };
    EXPECT_NE (first->data, second->data);
    EXPECT_EQ (PageFiles::getResource ("/css/eb-garamond.css")->data, second->data);
}
