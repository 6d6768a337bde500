// Holds 127.0.0.1:PORT (listening) until killed: a port some other program uses.
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hold_port PORT\n");
        return 2;
    }
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // atoi gives 0 for text that is no number. The port is put into network byte order.
    address.sin_port = htons(static_cast<unsigned short>(std::atoi(argv[1])));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Short-circuiting skips bind and listen when socket failed.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
        std::perror("hold_port");
        return 1;
    }
    // Flushed at once, so a reader of stdout sees it as soon as the port is held.
    std::printf("ready\n");
    std::fflush(stdout);
    // pause returns after each caught signal, so the loop keeps the socket until a signal ends the
    // process.
    for (;;) pause();
}
