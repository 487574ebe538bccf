# The agent contract and the agent loader of ksd_cmn, with their tests.
target_sources(ksd_cmn PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/agent_contract.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AGNTLOAD.cpp
)
