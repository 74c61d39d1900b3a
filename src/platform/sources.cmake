target_sources(HalcyraCore PRIVATE
  platform/audio_player.h
  platform/deferred_audio_player.cpp platform/deferred_audio_player.h
  platform/desktop_notifications.h
  platform/media_session.h
  platform/pending_completion.h
  platform/crash_reporter.cpp platform/crash_reporter.h
  platform/http_client.cpp platform/http_client.h
  platform/network_http_client.cpp platform/network_http_client.h
  platform/network_interfaces.cpp platform/network_interfaces.h
  platform/network_http_stream.cpp platform/network_http_stream.h
  platform/network_reply_helpers.cpp platform/network_reply_helpers.h
  platform/platform.cpp platform/platform.h
  platform/ports.h
  platform/tray_icon.h
)
