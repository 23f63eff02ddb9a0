#pragma once
// A small HTTP server for tests, on 127.0.0.1 and a free port, running on the test's
// Qt event loop. It answers both direct requests and proxy requests (absolute
// addresses), so a test that sets http_proxy to it can serve any host name. One
// request per connection; every response closes its connection.

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zelvaro::testing {

struct HttpRequest {
    std::string method;
    std::string host;                            // without the port
    std::string target;                          // path and query as sent
    std::map<std::string, std::string> headers;  // names in lower case
};

struct HttpResponse {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool announceLength = true;  // without: the body ends when the connection closes
    // A body of this many bytes, made while the client reads it ('x' repeated).
    std::uint64_t lazyBodyBytes = 0;
    // Send the first this-many body bytes, then the rest only after this delay.
    std::size_t pauseAfter = 0;
    int pauseMs = 0;
    bool dropConnection = false;  // close without any response
    // Keep the connection open this long after the whole response has been sent.
    int closeDelayMs = 0;
    // Send the body one byte at a time, one every this many milliseconds.
    int trickleMs = 0;
    // Take the request and never answer; the connection stays open until the client
    // gives up.
    bool hang = false;
};

// Ways to answer, for handlers.
inline HttpResponse Page(std::string body, std::string contentType = "") {
    HttpResponse r;
    r.body = std::move(body);
    if (!contentType.empty()) {
        r.headers.emplace_back("Content-Type", std::move(contentType));
    }
    return r;
}
inline HttpResponse StatusPage(int status, std::string reason, std::string body = "") {
    HttpResponse r = Page(std::move(body));
    r.status = status;
    r.reason = std::move(reason);
    return r;
}
inline HttpResponse Redirect(std::string location) {
    HttpResponse r = StatusPage(301, "Moved Permanently");
    r.headers.emplace_back("Location", std::move(location));
    return r;
}
inline HttpResponse UnsizedPage(std::string body) {
    HttpResponse r = Page(std::move(body));
    r.announceLength = false;
    return r;
}
// Announces `announced` bytes of body, sends `body` (fewer) and closes: a transfer cut
// short after the headers.
inline HttpResponse CutShortPage(std::string body, std::size_t announced) {
    HttpResponse r = UnsizedPage(std::move(body));
    r.headers.emplace_back("Content-Length", std::to_string(announced));
    return r;
}
inline HttpResponse SlowPage(std::string body, std::size_t pauseAfter, int pauseMs) {
    HttpResponse r = Page(std::move(body));
    r.pauseAfter = pauseAfter;
    r.pauseMs = pauseMs;
    return r;
}
inline HttpResponse LazyPage(std::uint64_t bytes) {
    HttpResponse r;
    r.lazyBodyBytes = bytes;
    return r;
}
inline HttpResponse TricklePage(std::string body, int msPerByte) {
    HttpResponse r = Page(std::move(body));
    r.trickleMs = msPerByte;
    return r;
}
inline HttpResponse DroppedConnection() {
    HttpResponse r;
    r.dropConnection = true;
    return r;
}
inline HttpResponse Hang() {
    HttpResponse r;
    r.hang = true;
    return r;
}

class HttpTestServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    HttpTestServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                Serve(socket);
            }
        });
    }

    [[nodiscard]] quint16 port() const { return server_.serverPort(); }
    [[nodiscard]] std::string Address() const { return "127.0.0.1:" + std::to_string(port()); }

    Handler handler = [](const HttpRequest&) { return StatusPage(404, "Not Found"); };
    std::vector<HttpRequest> requests;
    // Body bytes handed to sockets for lazy bodies, to see how much a client took.
    std::uint64_t lazyBytesSent = 0;

private:
    struct Connection {
        QByteArray input;
        HttpResponse response;
        std::uint64_t lazyLeft = 0;
        bool answered = false;
    };

    void Serve(QTcpSocket* socket) {
        auto connection = std::make_shared<Connection>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
            connection->input += socket->readAll();
            if (connection->answered || !connection->input.contains("\r\n\r\n")) {
                return;
            }
            connection->answered = true;
            Answer(socket, connection, Parse(connection->input));
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket,
                         [this, socket, connection] { FeedLazyBody(socket, *connection); });
    }

    static HttpRequest Parse(const QByteArray& input) {
        HttpRequest request;
        const QList<QByteArray> lines = input.left(input.indexOf("\r\n\r\n")).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0).toStdString();
        std::string target = first.value(1).toStdString();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0) {
                request.headers[line.left(colon).trimmed().toLower().toStdString()] =
                    line.mid(colon + 1).trimmed().toStdString();
            }
        }
        std::string host = request.headers["host"];
        if (target.starts_with("http://")) {  // a proxy request
            const std::size_t slash = target.find('/', 7);
            host = target.substr(7, slash == std::string::npos ? std::string::npos : slash - 7);
            target = slash == std::string::npos ? "/" : target.substr(slash);
        }
        request.host = host.substr(0, host.find(':'));
        request.target = target;
        return request;
    }

    void Answer(QTcpSocket* socket, const std::shared_ptr<Connection>& connection,
                HttpRequest request) {
        requests.push_back(request);
        connection->response = handler(request);
        const HttpResponse& r = connection->response;
        if (r.dropConnection) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (r.hang) {
            return;
        }
        std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason + "\r\n";
        for (const auto& [name, value] : r.headers) {
            head += name + ": " + value + "\r\n";
        }
        const std::uint64_t length = r.lazyBodyBytes > 0 ? r.lazyBodyBytes : r.body.size();
        if (r.announceLength) {
            head += "Content-Length: " + std::to_string(length) + "\r\n";
        }
        head += "Connection: close\r\n\r\n";
        socket->write(head.data(), static_cast<qint64>(head.size()));
        if (r.lazyBodyBytes > 0) {
            connection->lazyLeft = r.lazyBodyBytes;
            FeedLazyBody(socket, *connection);
            return;
        }
        if (r.trickleMs > 0) {
            Trickle(socket, connection);
            return;
        }
        const std::size_t first =
            r.pauseMs > 0 ? std::min(r.pauseAfter, r.body.size()) : r.body.size();
        socket->write(r.body.data(), static_cast<qint64>(first));
        if (first == r.body.size()) {
            CloseAfter(socket, r.closeDelayMs);
            return;
        }
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(r.pauseMs, socket, [guarded, connection, first] {
            if (guarded.isNull() || guarded->state() != QAbstractSocket::ConnectedState) {
                return;
            }
            const std::string& body = connection->response.body;
            guarded->write(body.data() + first, static_cast<qint64>(body.size() - first));
            CloseAfter(guarded, connection->response.closeDelayMs);
        });
    }

    static void Trickle(QTcpSocket* socket, const std::shared_ptr<Connection>& connection) {
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<std::size_t>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, connection, sent] {
            const std::string& body = connection->response.body;
            if (*sent >= body.size() || socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.data() + *sent, 1);
            ++*sent;
        });
        timer->start(connection->response.trickleMs);
    }

    static void CloseAfter(QTcpSocket* socket, int delayMs) {
        if (delayMs <= 0) {
            socket->disconnectFromHost();
            return;
        }
        QTimer::singleShot(delayMs, socket, [socket] { socket->disconnectFromHost(); });
    }

    void FeedLazyBody(QTcpSocket* socket, Connection& connection) {
        constexpr std::uint64_t kChunk = 64 * 1024;
        // Keep only a little queued so the body is made as fast as it is read.
        while (connection.lazyLeft > 0 && socket->bytesToWrite() < static_cast<qint64>(kChunk) &&
               socket->state() == QAbstractSocket::ConnectedState) {
            const std::uint64_t n = std::min(kChunk, connection.lazyLeft);
            const std::string chunk(n, 'x');
            socket->write(chunk.data(), static_cast<qint64>(n));
            connection.lazyLeft -= n;
            lazyBytesSent += n;
        }
        if (connection.lazyLeft == 0 && connection.response.lazyBodyBytes > 0 &&
            socket->bytesToWrite() == 0) {
            socket->disconnectFromHost();
        }
    }

    QTcpServer server_;
};

}  // namespace zelvaro::testing
