/* Loaded into the media server with LD_PRELOAD: getifaddrs() lists only the
 * loopback interface, and without its loopback flag. The media server never
 * gathers ICE candidates on an interface flagged as loopback and would fall
 * back to the host's other addresses; with this it offers 127.0.0.1 and
 * nothing else, so call media stays on this machine. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <string.h>

/* One copied entry: the list returned here is made of these. */
struct entry {
    struct ifaddrs ifa;
    struct sockaddr_storage addr, netmask;
    char name[IF_NAMESIZE];
};

static socklen_t address_size(const struct sockaddr *a) {
    return a->sa_family == AF_INET6 ? sizeof(struct sockaddr_in6) : sizeof(struct sockaddr_in);
}

void freeifaddrs(struct ifaddrs *list) {
    while (list) {
        struct ifaddrs *next = list->ifa_next;
        free(list);
        list = next;
    }
}

int getifaddrs(struct ifaddrs **out) {
    int (*real_get)(struct ifaddrs **) = (int (*)(struct ifaddrs **))dlsym(RTLD_NEXT, "getifaddrs");
    void (*real_free)(struct ifaddrs *) = (void (*)(struct ifaddrs *))dlsym(RTLD_NEXT, "freeifaddrs");
    struct ifaddrs *all = NULL, *head = NULL, **tail = &head;
    if (!real_get || !real_free) {
        errno = ENOSYS;
        return -1;
    }
    if (real_get(&all) != 0) return -1;
    for (struct ifaddrs *i = all; i; i = i->ifa_next) {
        if (!(i->ifa_flags & IFF_LOOPBACK) || !i->ifa_addr) continue;
        if (i->ifa_addr->sa_family != AF_INET && i->ifa_addr->sa_family != AF_INET6) continue;
        struct entry *e = calloc(1, sizeof *e);
        if (!e) {
            real_free(all);
            freeifaddrs(head);
            errno = ENOMEM;
            return -1;
        }
        strncpy(e->name, i->ifa_name, IF_NAMESIZE - 1);
        memcpy(&e->addr, i->ifa_addr, address_size(i->ifa_addr));
        e->ifa.ifa_name = e->name;
        e->ifa.ifa_flags = i->ifa_flags & ~(unsigned)IFF_LOOPBACK;
        e->ifa.ifa_addr = (struct sockaddr *)&e->addr;
        if (i->ifa_netmask) {
            memcpy(&e->netmask, i->ifa_netmask, address_size(i->ifa_addr));
            e->ifa.ifa_netmask = (struct sockaddr *)&e->netmask;
        }
        *tail = &e->ifa;
        tail = &e->ifa.ifa_next;
    }
    real_free(all);
    *out = head;
    return 0;
}
