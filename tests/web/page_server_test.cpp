// The page's own server, as a browser and a stranger on the network meet it: raw requests over
// a socket, so that a path reaches the server exactly as sent.
#include "platform/web/server/page_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using platform::web::PageFiles;
using platform::web::PageServer;

namespace {

// The temporary stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before this returns. Binary mode keeps NUL and newline bytes as given. The parent
// folder must already exist, and an existing file is replaced.
void write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// A status of 0 means that no usable reply came: the connection failed, or the answer ended before
// its blank line. SetUp polls on that value.
struct Reply {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// One request as given, on a connection of its own; the reply as the server sent it.
Reply request(int port, const std::string& text) {
    Reply r;
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return r;
    }
    ::send(s, text.data(), text.size(), 0);
    std::string all;
    char buf[65536];
    // Reads until the server closes the connection, not up to a Content-Length. A request
    // therefore has to ask for "Connection: close", or this loop could wait on a connection kept
    // open.
    for (ssize_t n; (n = ::recv(s, buf, sizeof buf, 0)) > 0;)
        all.append(buf, static_cast<size_t>(n));
    ::close(s);
    size_t end = all.find("\r\n\r\n");
    // Twelve characters is the shortest text that holds a status: in "HTTP/1.1 200" the code
    // starts at offset 9 and has three digits.
    if (end == std::string::npos || all.size() < 12) return r;
    r.status = std::stoi(all.substr(9, 3));
    size_t pos = all.find("\r\n") + 2;
    // `end` is where the last header's own line break starts. After that header `pos` becomes end
    // + 2 and the loop stops; a reply without headers starts at end + 2 and skips it.
    while (pos < end) {
        size_t eol = all.find("\r\n", pos);
        std::string line = all.substr(pos, eol - pos);
        size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        // Header names are case-insensitive, so lower case lets the tests look them up one way.
        // The cast to unsigned char is needed because tolower is undefined for negative values.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        r.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        pos = eol + 2;
    }
    // The body is taken as it came, with no chunked decoding or unpacking.
    r.body = all.substr(end + 4);
    return r;
}

// `extra` holds whole header lines, each with its own \r\n; the last \r\n here is the blank line
// that ends the request.
std::string get(const std::string& path, const std::string& extra = "") {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n";
}

class PageServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder; the removal clears what an earlier run with the same id left.
        top = fs::temp_directory_path() / ("page_server_" + std::to_string(::getpid()));
        fs::remove_all(top);
        page = top / "web";
        fs::create_directories(page);
        write(top / "secret.txt", "outside the page");
        write(page / "index.html", "<!doctype html><title>page</title>");
        // The length is given because the text starts with a NUL, at which a plain C string would
        // end: 1 + 7 = 8 bytes.
        write(page / "slimetoys.wasm", std::string("\0asm raw", 8));
        // The packed copies are plain text, each different, so a reply's body shows which file was
        // read. The script gets no .br copy, which tests the fallback.
        write(page / "slimetoys.wasm.br", "wasm as brotli");
        write(page / "slimetoys.wasm.gz", "wasm as gzip");
        write(page / "slimetoys.js", "var js = 1;");
        write(page / "slimetoys.js.gz", "js as gzip");
        write(page / "CMakeCache.txt", "built here, not the page's");
        fs::create_symlink(top / "secret.txt", page / "link.txt");
        // The last three names are listed on purpose: being on the list must not be enough for a
        // link out of the folder, a missing file or a parent path.
        write(page / "page_files.txt",
              "index.html\nslimetoys.wasm\nslimetoys.js\nlink.txt\nmissing.js\n../secret.txt\n");
        std::string error;
        // Port 0 lets the system pick a free port, which server.port() then gives. Binding comes
        // before the thread starts, so a failure ends SetUp with no thread running.
        ASSERT_TRUE(server.bind({page, "127.0.0.1", 0}, &error)) << error;
        thread = std::thread([this] { server.serve(); });
        // Ready when it answers.
        for (int i = 0; i < 200 && request(server.port(), get("/")).status == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void TearDown() override {
        // The order matters: serve() has to be told to stop before the join can finish, and the
        // folder goes only when nothing serves from it. The thread is not joinable if bind failed.
        server.stop();
        if (thread.joinable()) thread.join();
        fs::remove_all(top);
    }
    fs::path top, page;
    PageServer server;
    std::thread thread;
};

TEST_F(PageServerTest, ServesOnlyThePagesFilesInTheEncodingTheBrowserTakes) {
    // An empty `accept` sends no Accept-Encoding header, and an empty `encoding` expects no
    // Content-Encoding in the reply. The last three fields count only for status 200.
    struct Case {
        std::string path, accept;
        int status;
        std::string encoding, type, body;
    };
    const Case cases[] = {
        {"/", "", 200, "", "text/html; charset=utf-8", "<!doctype html><title>page</title>"},
        {"/index.html", "gzip", 200, "", "text/html; charset=utf-8",
         "<!doctype html><title>page</title>"},
        {"/slimetoys.wasm", "gzip, deflate, br", 200, "br", "application/wasm", "wasm as brotli"},
        {"/slimetoys.wasm", "gzip", 200, "gzip", "application/wasm", "wasm as gzip"},
        {"/slimetoys.wasm", "br;q=0, gzip", 200, "gzip", "application/wasm", "wasm as gzip"},
        {"/slimetoys.wasm", "*", 200, "br", "application/wasm", "wasm as brotli"},
        {"/slimetoys.wasm", "", 200, "", "application/wasm", std::string("\0asm raw", 8)},
        {"/slimetoys.wasm", "identity", 200, "", "application/wasm", std::string("\0asm raw", 8)},
        {"/slimetoys.js", "br", 200, "", "text/javascript; charset=utf-8", "var js = 1;"},
        {"/slimetoys.js", "br, gzip", 200, "gzip", "text/javascript; charset=utf-8", "js as gzip"},
        {"/slimetoys.js?v=3", "", 200, "", "text/javascript; charset=utf-8", "var js = 1;"},
        // Not the page's: the build's own files, the list, the packed copies by name, a
        // listed name that is missing, a link out of the folder, and ways out of it.
        {"/CMakeCache.txt", "", 404, "", "", ""},
        {"/page_files.txt", "", 404, "", "", ""},
        {"/slimetoys.wasm.br", "br", 404, "", "", ""},
        {"/missing.js", "", 404, "", "", ""},
        {"/link.txt", "", 404, "", "", ""},
        {"/../secret.txt", "", 404, "", "", ""},
        {"/%2e%2e/secret.txt", "", 404, "", "", ""},
        {"/%2E%2E%2Fsecret.txt", "", 404, "", "", ""},
        {"/..%2fsecret.txt", "", 404, "", "", ""},
        {"//etc/passwd", "", 404, "", "", ""},
        {"/web/index.html", "", 404, "", "", ""},
        {"/.%2e/web/index.html", "", 404, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " accepting '" + c.accept + "'");
        Reply r =
            request(server.port(),
                    get(c.path, c.accept.empty() ? "" : "Accept-Encoding: " + c.accept + "\r\n"));
        EXPECT_EQ(r.status, c.status);
        if (c.status != 200) {
            // The wording of a refusal is left open, but it must not carry the text of secret.txt.
            EXPECT_EQ(r.body.find("outside"), std::string::npos);
            continue;
        }
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.headers["content-type"], c.type);
        EXPECT_EQ(r.headers.count("content-encoding") ? r.headers["content-encoding"] : "",
                  c.encoding);
        // Expected on unpacked replies too: one address has several encodings, and a cache must
        // not hand the brotli bytes to a client that did not ask for them.
        EXPECT_EQ(r.headers["vary"], "Accept-Encoding");
        EXPECT_EQ(r.headers["cache-control"], "no-cache");
    }
}

// A returning browser revalidates: unchanged, a 304 without the body; rebuilt, the new bytes.
TEST_F(PageServerTest, ANewBuildReplacesTheOldAtTheNextVisit) {
    Reply first = request(server.port(), get("/slimetoys.wasm", "Accept-Encoding: br\r\n"));
    ASSERT_EQ(first.status, 200);
    std::string tag = first.headers["etag"];
    ASSERT_FALSE(tag.empty());
    Reply same =
        request(server.port(),
                get("/slimetoys.wasm", "Accept-Encoding: br\r\nIf-None-Match: " + tag + "\r\n"));
    EXPECT_EQ(same.status, 304);
    EXPECT_TRUE(same.body.empty());
    // Another encoding is another representation, with a tag of its own.
    Reply plain = request(server.port(), get("/slimetoys.wasm", "If-None-Match: " + tag + "\r\n"));
    EXPECT_EQ(plain.status, 200);
    EXPECT_NE(plain.headers["etag"], tag);
    // Rebuilt: the tag changes and the new bytes come.
    write(page / "slimetoys.wasm.br", "a new build, as brotli");
    // Moves the file's time on by two seconds, so the rebuild shows even where file times are
    // coarse or both writes fall in the same instant.
    fs::last_write_time(page / "slimetoys.wasm.br",
                        fs::last_write_time(page / "slimetoys.wasm.br") + std::chrono::seconds(2));
    Reply fresh =
        request(server.port(),
                get("/slimetoys.wasm", "Accept-Encoding: br\r\nIf-None-Match: " + tag + "\r\n"));
    EXPECT_EQ(fresh.status, 200);
    EXPECT_EQ(fresh.body, "a new build, as brotli");
}

TEST_F(PageServerTest, AnswersHeadAndRefusesOtherMethods) {
    Reply head =
        request(server.port(), "HEAD /index.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
    Reply post = request(server.port(),
                         "POST /index.html HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n"
                         "Connection: close\r\n\r\nhi");
    // Which refusal code comes is left open; ruling out 0 as well demands a real answer, not a
    // dropped connection.
    EXPECT_NE(post.status, 200);
    EXPECT_NE(post.status, 0);
}

}  // namespace

TEST(PageFiles, AFolderWithoutThePagesListIsRefused) {
    fs::path dir = fs::temp_directory_path() / ("page_files_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    write(dir / "CMakeCache.txt", "a build folder without a page");
    std::string error;
    // These are EXPECTs, so a failure still reaches the clean-up at the end.
    EXPECT_FALSE(PageFiles::open(dir, &error));
    EXPECT_NE(error.find("page_files.txt"), std::string::npos) << error;
    write(dir / "page_files.txt", "slimetoys.js\n");
    EXPECT_FALSE(PageFiles::open(dir, &error));
    EXPECT_NE(error.find("index.html"), std::string::npos) << error;
    EXPECT_FALSE(PageFiles::open(dir / "none", &error));
    fs::remove_all(dir);
}

TEST(PageFiles, MediaTypesAndAcceptedEncodings) {
    EXPECT_EQ(PageFiles::contentType("a.wasm"), "application/wasm");
    EXPECT_EQ(PageFiles::contentType("a.WASM"), "application/wasm");
    EXPECT_EQ(PageFiles::contentType("manifest_en.webmanifest"), "application/manifest+json");
    EXPECT_EQ(PageFiles::contentType("icon_192.png"), "image/png");
    EXPECT_EQ(PageFiles::contentType("noext"), "application/octet-stream");
    struct Case {
        const char* header;
        bool br, gzip;
    };
    // An encoding's own entry outweighs the wildcard: in "br; q=0.0, *" br is refused while gzip
    // passes through *, and in "*;q=0, gzip" gzip passes although * is refused. Names match whole
    // and in any case, so "BR" counts and "xbr" does not.
    for (const Case& c : {Case{"gzip, deflate, br", true, true}, Case{"", false, false},
                          Case{"BR", true, false}, Case{"br;q=0", false, false},
                          Case{"br; q=0.0, *", false, true}, Case{"*;q=0, gzip", false, true},
                          Case{"br;q=0.5", true, false}, Case{"xbr, gzipx", false, false}}) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(PageFiles::accepts(c.header, "br"), c.br);
        EXPECT_EQ(PageFiles::accepts(c.header, "gzip"), c.gzip);
    }
}
