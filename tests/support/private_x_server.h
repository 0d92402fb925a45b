// An X server of a test's own (Xvfb on a free display number), so that what the test draws and
// reads back is not covered by windows of tests running beside it on the shared display.
#pragma once

#include <string>

struct PrivateXServer {
    int pid = -1;
    std::string display; // ":N"; empty when the server did not start
    explicit PrivateXServer(int width = 640, int height = 480);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
};
