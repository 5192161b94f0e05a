#pragma once

#include <boost/function.hpp>

namespace tesvara {

// The one-time start of the process-wide services, on the program's thread.
//
// Callable from any thread. The first call starts the services: on the
// program's thread it runs the start there and then; on any other thread it
// posts the start as a job and waits. Every call from another thread returns
// only once the start has finished; a call on the program's thread never
// waits.
void runServiceInitAndWait();

// The start itself, in its fixed order: the developer configuration, the
// bitmap loader, the effects registry, the preference store, the platform,
// the welcome report, the statistics, configuration and event-stream
// updaters and the search providers; then the waiting callers are released.
void initServicesOnUiThread();

// Connects the reporting clients to the viewer, the plug-in, the download
// partner and the messaging side (they know none of them). Part of the start;
// tests of the reporting clients call it alone.
void connectReportingServices();

// Stops the periodic updaters: statistics, configuration, event stream.
void stopBackgroundServices();

// For tests. The observer is called on the program's thread after each
// service of the start has started, with the service's name.
typedef boost::function<void(const char* service)> ServiceStartObserver;
void setServiceStartObserver(const ServiceStartObserver& observer);
// Whether the start has finished, and how many callers wait for it now.
bool isServiceStartReady();
int serviceStartWaiters();

} // namespace tesvara
