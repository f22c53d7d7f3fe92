#pragma once

// The browser view keeps its data (the page's local storage) in this child of
// the system's temporary folder, so settings such as the hover-help switch
// survive closing the editor and restarting the host.
inline constexpr const char* webViewDataFolderName = "Skarvel_WebView";
