#pragma once

#include <sys/types.h>

#include <string>

// A fresh X server of the test's own (Xvfb on a free display number from :200), with
// Debian's openbox managing its windows when asked: the hosts a test starts
// there meet a desktop as a user's, or a bare display no client has touched.
class OwnXServer
{
public:
    enum class WindowManager { none, openbox };

    explicit OwnXServer (WindowManager);
    ~OwnXServer();

    // Empty when the server or its window manager did not start.
    const std::string& display() const { return name; }

private:
    std::string startServer();

    pid_t server = -1, manager = -1;
    std::string name;

    OwnXServer (const OwnXServer&) = delete;
    OwnXServer& operator= (const OwnXServer&) = delete;
};
