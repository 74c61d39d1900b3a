# Account and session.
target_sources(App PRIVATE
  marlowen/providers/oidc_service_provider.cpp marlowen/providers/oidc_service_provider.h
  marlowen/services/oidc_form_encoding.cpp marlowen/services/oidc_form_encoding.h
  marlowen/services/oidc_redirect_listener.cpp marlowen/services/oidc_redirect_listener.h
  marlowen/services/oidc_service.cpp marlowen/services/oidc_service.h
  marlowen/services/oidc_tokens.cpp marlowen/services/oidc_tokens.h
)
