#pragma once

struct ScpiCommand;

// What carries out the commands of ScpiCommandSet: one function for each, the query and the
// setting form alike (ScpiCommand::query tells which). The command table names them, so that a
// command and its handler are one entry.
class ScpiHandlers
{
public:
    virtual ~ScpiHandlers() = default;

    virtual void identify(const ScpiCommand &command) = 0;
    virtual void reset(const ScpiCommand &command) = 0;
    virtual void clearStatus(const ScpiCommand &command) = 0;
    virtual void eventEnable(const ScpiCommand &command) = 0;
    virtual void eventStatus(const ScpiCommand &command) = 0;
    virtual void statusByte(const ScpiCommand &command) = 0;
    virtual void serviceRequestEnable(const ScpiCommand &command) = 0;
    virtual void operationComplete(const ScpiCommand &command) = 0;
    virtual void waitToContinue(const ScpiCommand &command) = 0;
    virtual void selfTest(const ScpiCommand &command) = 0;
    virtual void nextError(const ScpiCommand &command) = 0;
    virtual void version(const ScpiCommand &command) = 0;
    virtual void fetch(const ScpiCommand &command) = 0;
    virtual void read(const ScpiCommand &command) = 0;
    virtual void frequency(const ScpiCommand &command) = 0;
    virtual void offset(const ScpiCommand &command) = 0;
    virtual void averaging(const ScpiCommand &command) = 0;
    virtual void relative(const ScpiCommand &command) = 0;
    virtual void powerUnit(const ScpiCommand &command) = 0;
    virtual void zero(const ScpiCommand &command) = 0;
    virtual void calibrate(const ScpiCommand &command) = 0;
    virtual void lockRequest(const ScpiCommand &command) = 0;
    virtual void lockRelease(const ScpiCommand &command) = 0;
    virtual void lockOwner(const ScpiCommand &command) = 0;
};
