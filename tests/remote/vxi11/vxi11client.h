/*
 * Talks to a VXI-11 server on the loopback address through one RPC client and one link. The
 * constructor connects and creates the link, and the id it gets back goes into every later
 * request. A failed construction throws nothing, so callers check ok() before anything else,
 * because the request methods use the client handle without testing it. Requests on the core
 * channel go through call(), which turns an RPC failure into false and the methods into -1, apart
 * from the device's own error codes.
 */
#pragma once

#include "vxi11.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <rpc/rpc.h>

#include <cstring>

// A VXI-11 client over libtirpc and the generated XDR routines, straight to the core port (no
// portmapper): one link, blocking calls, each with results of its own so that clients on
// several threads do not share the stubs' static ones.
class Vxi11Client
{
public:
    explicit Vxi11Client(quint16 corePort)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(corePort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int socket = RPC_ANYSOCK;
        // A non-zero port makes clnttcp_create connect directly instead of asking the portmapper.
        // RPC_ANYSOCK lets it open a socket of its own, and the zero sizes choose the default
        // buffers.
        client = clnttcp_create(&address, DEVICE_CORE, DEVICE_CORE_VERSION, &socket, 0, 0);
        if (!client)
            return;
        Create_LinkParms parms{};
        parms.device = const_cast<char *>("inst0");
        Create_LinkResp resp{};
        if (call(create_link, xdrProc(xdr_Create_LinkParms), &parms, xdrProc(xdr_Create_LinkResp),
                 &resp)
            && resp.error == 0) {
            // Reached only when both the RPC and the device succeeded; otherwise lid stays -1,
            // ok() is false and the destructor sends no destroy_link.
            lid = resp.lid;
            abortPort = resp.abortPort;
        }
    }
    ~Vxi11Client()
    {
        if (!client)
            return;
        if (lid >= 0) {
            Device_Error resp{};
            call(destroy_link, xdrProc(xdr_Device_Link), &lid, xdrProc(xdr_Device_Error), &resp);
        }
        clnt_destroy(client);
    }
    // A copy would destroy the same link and client a second time.
    Vxi11Client(const Vxi11Client &) = delete;
    Vxi11Client &operator=(const Vxi11Client &) = delete;

    bool ok() const { return client && lid >= 0; }

    // The link's error code, or -1 when the call itself failed.
    long write(const QByteArray &data, unsigned long ioTimeoutMs = 10000)
    {
        Device_WriteParms parms{};
        parms.lid = lid;
        parms.io_timeout = ioTimeoutMs;
        parms.flags = 0x08; // END
        parms.data.data_len = u_int(data.size());
        parms.data.data_val = const_cast<char *>(data.constData());
        Device_WriteResp resp{};
        if (!call(device_write, xdrProc(xdr_Device_WriteParms), &parms,
                  xdrProc(xdr_Device_WriteResp), &resp))
            return -1;
        return resp.error;
    }

    // One read until the end of a message; error as write's.
    long read(QByteArray &data, unsigned long ioTimeoutMs = 10000)
    {
        data.clear();
        for (;;) {
            Device_ReadParms parms{};
            parms.lid = lid;
            parms.requestSize = 1 << 16;
            parms.io_timeout = ioTimeoutMs;
            Device_ReadResp resp{};
            // The RPC waits 5 s longer than the device may, 15 s for the default 10 s, so a device
            // time-out comes back as its error code and not as -1.
            if (!call(device_read, xdrProc(xdr_Device_ReadParms), &parms,
                      xdrProc(xdr_Device_ReadResp), &resp, ioTimeoutMs + 5000))
                return -1;
            data.append(resp.data.data_val, int(resp.data.data_len));
            const long error = resp.error;
            const long reason = resp.reason;
            // The zeroed resp made the XDR decoder allocate data_val itself. It is freed on each
            // round, after the bytes and both codes have been copied out.
            xdr_free(xdrProc(xdr_Device_ReadResp), reinterpret_cast<char *>(&resp));
            // 0x04 is the END reason. Without it the reply merely filled the request, so the loop
            // reads the next part.
            if (error != 0 || (reason & 0x04))
                return error;
        }
    }

    // An empty result means a failed write, a failed read or an empty reply alike.
    QByteArray ask(const QByteArray &query)
    {
        QByteArray reply;
        if (write(query) != 0 || read(reply) != 0)
            return QByteArray();
        return reply;
    }

    long lock(bool wait, unsigned long lockTimeoutMs)
    {
        Device_LockParms parms{};
        parms.lid = lid;
        parms.flags = wait ? 0x01 : 0;
        parms.lock_timeout = lockTimeoutMs;
        Device_Error resp{};
        if (!call(device_lock, xdrProc(xdr_Device_LockParms), &parms, xdrProc(xdr_Device_Error),
                  &resp, lockTimeoutMs + 5000))
            return -1;
        return resp.error;
    }

    long unlock()
    {
        Device_Error resp{};
        if (!call(device_unlock, xdrProc(xdr_Device_Link), &lid, xdrProc(xdr_Device_Error), &resp))
            return -1;
        return resp.error;
    }

    // device_abort on the abort channel, over a connection of its own.
    long abort() const
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(abortPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int socket = RPC_ANYSOCK;
        CLIENT *channel
            = clnttcp_create(&address, DEVICE_ASYNC, DEVICE_ASYNC_VERSION, &socket, 0, 0);
        if (!channel)
            return -1;
        Device_Link link = lid;
        Device_Error resp{};
        timeval timeout{10, 0};
        const bool ok = clnt_call(channel, device_abort, xdrProc(xdr_Device_Link),
                                  reinterpret_cast<char *>(&link), xdrProc(xdr_Device_Error),
                                  reinterpret_cast<char *>(&resp), timeout)
            == RPC_SUCCESS;
        clnt_destroy(channel);
        return ok ? resp.error : -1;
    }

private:
    template<typename Routine> static xdrproc_t xdrProc(Routine routine)
    {
        return reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(routine));
    }

    bool call(u_long procedure, xdrproc_t in, void *args, xdrproc_t out, void *result,
              unsigned long timeoutMs = 15000)
    {
        // Splits milliseconds into seconds and microseconds: 10500 becomes 10 s and 500000 us.
        timeval timeout{long(timeoutMs / 1000), long(timeoutMs % 1000) * 1000};
        return clnt_call(client, procedure, in, reinterpret_cast<char *>(args), out,
                         reinterpret_cast<char *>(result), timeout)
            == RPC_SUCCESS;
    }

    CLIENT *client = nullptr;
    Device_Link lid = -1;
    unsigned short abortPort = 0;
};
