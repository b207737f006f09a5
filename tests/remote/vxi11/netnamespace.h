#pragma once

#include <QString>

// Puts this process, and every process it starts from now on, into a network namespace and a
// mount namespace of its own: only a loopback interface, and a /run of its own, so that the
// portmapper it starts neither meets nor replaces the machine's (its socket is /run/rpcbind.sock).
// Call before any thread starts. An empty text when done, else why not.
QString enterOwnNetwork();
