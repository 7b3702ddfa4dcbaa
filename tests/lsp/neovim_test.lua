-- Neovim, headless, with the README's configuration: opens the failing map
-- given as its file, reads the diagnostics, hovers a hexagon, lists the
-- outline, applies the quick fix, saves and sees the diagnostics clear.
-- Each step is a line in the log that TELMCKSUM_EDITOR_LOG names; the
-- last is "passed" or the reason it failed, and it quits with status 1.
local log = assert(io.open(os.getenv("TELMCKSUM_EDITOR_LOG"), "w"))
local function say(text)
  log:write(text, "\n")
  log:flush()
end
local function fail(text)
  say("failed: " .. text)
  vim.cmd("cquit 1")
end
local function check(holds, text)
  if not holds then fail(text) end
  return holds
end

local function run()
  local buffer = vim.api.nvim_get_current_buf()
  if not check(vim.bo.filetype == "telmmap", "filetype " .. vim.bo.filetype) then return end
  local client
  vim.wait(10000, function()
    client = select(2, next(vim.lsp.buf_get_clients(buffer)))
    return client ~= nil and client.initialized
  end, 50)
  if not check(client ~= nil, "no client attached") then return end
  say("attached: " .. client.name)

  vim.wait(10000, function() return #vim.diagnostic.get(buffer) > 0 end, 50)
  local diagnostics = vim.diagnostic.get(buffer)
  if not check(#diagnostics > 0, "no diagnostics") then return end
  local first = diagnostics[1]
  say(string.format("diagnostic: line %d, column %d, %s: %s", first.lnum + 1, first.col + 1,
                    first.user_data.lsp.code, vim.split(first.message, "\n")[1]))

  -- Hover the 'f' of row 1, line 4.
  vim.api.nvim_win_set_cursor(0, { 4, 1 })
  local params = vim.lsp.util.make_position_params()
  local hover = vim.lsp.buf_request_sync(buffer, "textDocument/hover", params, 5000)
  local _, answer = next(hover or {})
  if not check(answer and answer.result, "no hover") then return end
  say("hover: " .. answer.result.contents.value:gsub("\n+", " / "))

  local outline = vim.lsp.buf_request_sync(buffer, "textDocument/documentSymbol",
    { textDocument = vim.lsp.util.make_text_document_params() }, 5000)
  local _, symbols = next(outline or {})
  if not check(symbols and symbols.result, "no outline") then return end
  local names = {}
  for _, symbol in ipairs(symbols.result) do
    if not symbol.name:match("^layer") then table.insert(names, symbol.name) end
  end
  say("outline: " .. table.concat(names, ", "))

  local range = vim.lsp.util.make_range_params()
  range.context = { diagnostics = vim.lsp.diagnostic.get_line_diagnostics(buffer) }
  local answers = vim.lsp.buf_request_sync(buffer, "textDocument/codeAction", range, 5000)
  local _, actions = next(answers or {})
  if not check(actions and actions.result and actions.result[1], "no code action") then return end
  local action = actions.result[1]
  say("quick fix: " .. action.title)
  vim.lsp.util.apply_workspace_edit(action.edit, client.offset_encoding)
  vim.cmd("write")

  vim.wait(10000, function() return #vim.diagnostic.get(buffer) == 0 end, 50)
  if not check(#vim.diagnostic.get(buffer) == 0, "the diagnostics stay after the fix") then
    return
  end
  say("saved: no diagnostics")
  say("passed")
  vim.cmd("qall!")
end

local ok, error = pcall(run)
if not ok then fail(tostring(error)) end
