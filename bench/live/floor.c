/* SPDX-License-Identifier: GPL-3.0-or-later */
#include "floor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

int floor_open(unsigned short port)
{
    struct sockaddr_in local, peer;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    /* Copied while the port is still 0, so the peer has the loopback address too; local keeps port
       0, with which bind() takes any free port. */
    peer = local;
    peer.sin_port = htons(port);
    if (bind(fd, (struct sockaddr *)&local, sizeof(local)) != 0
        || connect(fd, (struct sockaddr *)&peer, sizeof(peer)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

static long long now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

int floor_exchange(int fd, const char *datagram, int replies, int timeout_ms)
{
    char reply[2048];
    size_t length = strlen(datagram);
    /* One deadline for all the replies together: with timeout_ms 100 and a first reply after 30
       ms, the second has 70 ms left. */
    long long deadline = now_ms() + timeout_ms;
    if (send(fd, datagram, length, 0) != (ssize_t)length)
        return -1;
    while (replies > 0) {
        struct pollfd p = {fd, POLLIN, 0};
        long long left = deadline - now_ms();
        /* A negative timeout would let poll() wait without limit, so a passed deadline has to end
           the exchange before the call. */
        if (left <= 0 || poll(&p, 1, (int)left) <= 0)
            return -1;
        if (recv(fd, reply, sizeof(reply), 0) < 0)
            return -1;
        --replies;
    }
    return 0;
}

void floor_close(int fd)
{
    close(fd);
}
