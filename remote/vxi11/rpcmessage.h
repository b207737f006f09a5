#pragma once

#include <QByteArray>

#include <optional>

#include <rpc/rpc.h>

// One ONC RPC call as read from its record (RFC 5531): who it is for and its arguments, still in
// XDR; and the replies made to it. Credentials are read and not looked at: VXI-11 asks none.
struct RpcCall
{
    quint32 xid = 0;
    quint32 rpcVersion = 0;
    quint32 program = 0;
    quint32 version = 0;
    quint32 procedure = 0;

    // Nothing when the record is no call.
    static std::optional<RpcCall> parse(const QByteArray &record);
    // Decodes the arguments into args (zeroed first); false when they are not what proc reads.
    // What it allocated is freed with xdr_free(proc, args), which XdrValue does.
    bool decodeArguments(xdrproc_t proc, void *args) const;

private:
    QByteArray record;
    unsigned argumentsAt = 0;
};

// A decoded value that frees what XDR allocated for it.
template<typename T> struct XdrValue
{
    explicit XdrValue(xdrproc_t proc)
        : proc(proc)
    { }
    ~XdrValue() { xdr_free(proc, reinterpret_cast<char *>(&value)); }
    XdrValue(const XdrValue &) = delete;
    XdrValue &operator=(const XdrValue &) = delete;

    T value{};
    xdrproc_t proc;
};

namespace RpcReply {

// The call's results: accepted, and carried out.
QByteArray success(quint32 xid, xdrproc_t proc, const void *result);
// Accepted, and not carried out: PROG_UNAVAIL, PROC_UNAVAIL or GARBAGE_ARGS.
QByteArray failure(quint32 xid, accept_stat why);
// Accepted, for another version of a program served (PROG_MISMATCH, with the versions served).
QByteArray versionMismatch(quint32 xid, quint32 low, quint32 high);
// Refused: a version of RPC other than 2.
QByteArray rpcMismatch(quint32 xid);

} // namespace RpcReply
