#pragma once

#include <QtGlobal>

// What VXI-11 gives the numbers of its core channel: the operation flags, the reasons a read
// ends and the error codes. The programs and procedures come from vxi11.x.
namespace Vxi11 {

enum Flag : qint32 {
    WaitLock = 0x01,
    End = 0x08,
    TermCharSet = 0x80,
};

enum Reason : qint32 {
    RequestCount = 0x01,
    TermChar = 0x02,
    EndOfMessage = 0x04,
};

enum Error : qint32 {
    NoError = 0,
    SyntaxError = 1,
    DeviceNotAccessible = 3,
    InvalidLinkId = 4,
    ParameterError = 5,
    ChannelNotEstablished = 6,
    OperationNotSupported = 8,
    OutOfResources = 9,
    DeviceLocked = 11,
    NoLockHeld = 12,
    IoTimeout = 15,
    IoError = 17,
    InvalidAddress = 21,
    Abort = 23,
    ChannelAlreadyEstablished = 29,
};

} // namespace Vxi11
