target_sources(App PRIVATE
  platform/http_client.cpp platform/http_client.h
)
