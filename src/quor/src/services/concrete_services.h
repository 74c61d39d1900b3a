/*
 * Declares one Service subclass for each speaker service type. Each class has only a constructor
 * taking the owning Quor, and it is explicit so a Quor pointer never converts into a service by
 * accident. Sending, encoding and decoding all come from Service.
 */
#pragma once

#include "service.h"

namespace quor {

// The ten services of every speaker. Only their addresses and headers differ.
class AVTransport : public Service {
public:
    // The device must not be null: the Service constructor reads its IP address for the base URL;
    // the same holds for each class below.
    explicit AVTransport(Quor *device);
};

class RenderingControl : public Service {
public:
    explicit RenderingControl(Quor *device);
};

class GroupRenderingControl : public Service {
public:
    explicit GroupRenderingControl(Quor *device);
};

class ContentDirectory : public Service {
public:
    explicit ContentDirectory(Quor *device);
};

class DeviceProperties : public Service {
public:
    explicit DeviceProperties(Quor *device);
};

class ZoneGroupTopology : public Service {
public:
    explicit ZoneGroupTopology(Quor *device);
};

class AlarmClock : public Service {
public:
    explicit AlarmClock(Quor *device);
};

class SystemProperties : public Service {
public:
    explicit SystemProperties(Quor *device);
};

class MusicServices : public Service {
public:
    explicit MusicServices(Quor *device);
};

class AudioIn : public Service {
public:
    explicit AudioIn(Quor *device);
};

} // namespace quor
