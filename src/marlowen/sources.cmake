# Account and session.
# Found by the generated type registrations, which include headers by bare name.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_LIST_DIR}/widgets ${CMAKE_CURRENT_LIST_DIR}/screens)
target_sources(App PRIVATE
  marlowen/models/settings.cpp marlowen/models/settings.h
  marlowen/models/user_state.cpp marlowen/models/user_state.h
  marlowen/providers/marlowen_state.cpp marlowen/providers/marlowen_state.h
  marlowen/providers/oidc_service_provider.cpp marlowen/providers/oidc_service_provider.h
  marlowen/providers/providers.cpp marlowen/providers/providers.h
  marlowen/providers/storage_providers.cpp marlowen/providers/storage_providers.h
  marlowen/services/auth_client.cpp marlowen/services/auth_client.h
  marlowen/services/auth_service.cpp marlowen/services/auth_service.h
  marlowen/services/id_token_claims.cpp marlowen/services/id_token_claims.h
  marlowen/services/oidc_form_encoding.cpp marlowen/services/oidc_form_encoding.h
  marlowen/services/oidc_redirect_listener.cpp marlowen/services/oidc_redirect_listener.h
  marlowen/services/oidc_service.cpp marlowen/services/oidc_service.h
  marlowen/services/oidc_tokens.cpp marlowen/services/oidc_tokens.h
  marlowen/services/session_credentials.cpp marlowen/services/session_credentials.h
  marlowen/services/storage_service.cpp marlowen/services/storage_service.h
  marlowen/services/sync_api.cpp marlowen/services/sync_api.h
  marlowen/widgets/account_controller.cpp marlowen/widgets/account_controller.h
)
list(APPEND HALCYRA_QML_FILES
  marlowen/widgets/AppDrawer.qml
  marlowen/widgets/SignInDialog.qml
)
