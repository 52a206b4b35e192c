Date/Time:       2024-11-15 08:30:12 +0100
OS Version:      Mac OS X 10.15.7 (Build 19H2026)
Command:         WindowServer
Steps:           100
Hang:            Spinning for 10 seconds: stuck in IOBlockStorageDriver::synchronize, panic(cpu not reached
