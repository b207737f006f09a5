/*
 * Translates between raw ONC RPC messages and C++ values with the XDR routines of the RPC library.
 * Parsing decodes the call header and notes where it ended; the arguments are decoded later, once
 * the caller knows from the procedure which routine fits. Replies start from a zeroed message, get
 * the fields of their kind filled in and pass through one encoder.
 */
#include "rpcmessage.h"

#include <cstring>

namespace {

// The header of a reply with its verifier: well under this; the results are sized apart.
const unsigned replyHeaderBound = 64;

// Encodes into a buffer of the header bound plus the size of the results, then cuts it to what was
// written. A failed encoding gives an empty array.
QByteArray encode(rpc_msg &message, unsigned resultSize)
{
    QByteArray out(int(replyHeaderBound + resultSize), Qt::Uninitialized);
    XDR xdrs;
    xdrmem_create(&xdrs, out.data(), unsigned(out.size()), XDR_ENCODE);
    const bool ok = xdr_replymsg(&xdrs, &message);
    const unsigned size = ok ? xdr_getpos(&xdrs) : 0;
    xdr_destroy(&xdrs);
    out.truncate(int(size));
    return out;
}

rpc_msg acceptedReply(quint32 xid, accept_stat status)
{
    rpc_msg message;
    std::memset(&message, 0, sizeof message);
    message.rm_xid = xid;
    message.rm_direction = REPLY;
    message.rm_reply.rp_stat = MSG_ACCEPTED;
    message.acpted_rply.ar_verf = _null_auth;
    message.acpted_rply.ar_stat = status;
    return message;
}

} // namespace

std::optional<RpcCall> RpcCall::parse(const QByteArray &record)
{
    rpc_msg message;
    std::memset(&message, 0, sizeof message);
    // One half for the credentials, one for the verifier. With oa_base set, the decoder fills
    // these buffers and allocates none, so there is nothing to free after parsing.
    char credentials[2 * MAX_AUTH_BYTES];
    message.rm_call.cb_cred.oa_base = credentials;
    message.rm_call.cb_verf.oa_base = credentials + MAX_AUTH_BYTES;
    XDR xdrs;
    // XDR reads through a non-const pointer; decoding does not write.
    xdrmem_create(&xdrs, const_cast<char *>(record.constData()), unsigned(record.size()),
                  XDR_DECODE);
    std::optional<RpcCall> call;
    if (xdr_callmsg(&xdrs, &message) && message.rm_direction == CALL) {
        call.emplace();
        call->xid = quint32(message.rm_xid);
        call->rpcVersion = quint32(message.rm_call.cb_rpcvers);
        call->program = quint32(message.rm_call.cb_prog);
        call->version = quint32(message.rm_call.cb_vers);
        call->procedure = quint32(message.rm_call.cb_proc);
        call->record = record;
        // The arguments start where the header ended: with empty credentials and verifier that is
        // ten four-byte words, so 40.
        call->argumentsAt = xdr_getpos(&xdrs);
    }
    xdr_destroy(&xdrs);
    return call;
}

bool RpcCall::decodeArguments(xdrproc_t proc, void *args) const
{
    XDR xdrs;
    xdrmem_create(&xdrs, const_cast<char *>(record.constData()), unsigned(record.size()),
                  XDR_DECODE);
    // Each decoding starts again from the noted position, so the call itself stays unchanged.
    const bool ok = xdr_setpos(&xdrs, argumentsAt) && proc(&xdrs, args);
    xdr_destroy(&xdrs);
    return ok;
}

namespace RpcReply {

QByteArray success(quint32 xid, xdrproc_t proc, const void *result)
{
    rpc_msg message = acceptedReply(xid, SUCCESS);
    message.acpted_rply.ar_results.where = static_cast<caddr_t>(const_cast<void *>(result));
    message.acpted_rply.ar_results.proc = proc;
    // xdr_sizeof runs the routine just to count bytes, so results of varying length, such as read
    // data, get the room they need.
    return encode(message, unsigned(xdr_sizeof(proc, const_cast<void *>(result))));
}

QByteArray failure(quint32 xid, accept_stat why)
{
    rpc_msg message = acceptedReply(xid, why);
    return encode(message, 0);
}

QByteArray versionMismatch(quint32 xid, quint32 low, quint32 high)
{
    rpc_msg message = acceptedReply(xid, PROG_MISMATCH);
    message.acpted_rply.ar_vers.low = low;
    message.acpted_rply.ar_vers.high = high;
    return encode(message, 0);
}

QByteArray rpcMismatch(quint32 xid)
{
    rpc_msg message;
    std::memset(&message, 0, sizeof message);
    message.rm_xid = xid;
    message.rm_direction = REPLY;
    message.rm_reply.rp_stat = MSG_DENIED;
    message.rjcted_rply.rj_stat = RPC_MISMATCH;
    message.rjcted_rply.rj_vers.low = 2;
    message.rjcted_rply.rj_vers.high = 2;
    return encode(message, 0);
}

} // namespace RpcReply
