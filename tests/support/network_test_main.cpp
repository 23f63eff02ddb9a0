// main() of Qt tests that talk HTTP to the test server: a QCoreApplication, and a
// proxy setting that keeps every request on this machine.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Requests to www.* hosts go to the tests' own server, which acts as the proxy; the
    // tests point http_proxy at it. Nothing may leave the machine.
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    ::unsetenv("https_proxy");
    ::unsetenv("HTTPS_PROXY");
    ::setenv("http_proxy", "http://127.0.0.1:9/", 1);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
