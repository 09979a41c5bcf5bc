/* SPDX-License-Identifier: GPL-3.0-or-later */
#pragma once
/* The floor of a live pass: the same datagrams sent from a bare UDP socket on
 * the loopback, connected to the emulator, each waited for until all its
 * replies came. */
#ifdef __cplusplus
extern "C" {
#endif

/* A socket bound to 127.0.0.1 and connected to 127.0.0.1:port; -1 on failure. */
int floor_open(unsigned short port);
/* Sends datagram and waits at most timeout_ms for replies datagrams; 0 when
 * they all came. */
int floor_exchange(int fd, const char *datagram, int replies, int timeout_ms);
void floor_close(int fd);

#ifdef __cplusplus
}
#endif
