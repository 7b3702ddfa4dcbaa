-- Neovim, headless, with the README's configuration: takes the preferred
-- quick fix of the whole map until none is offered, then saves. Each
-- step's title, the buffer's text as Neovim sends it and the diagnostics
-- it then shows are lines of the log that TELMCKSUM_EDITOR_LOG names, as
-- JSON; the last is {"passed": true} or {"failed": reason}.
local log = assert(io.open(os.getenv("TELMCKSUM_EDITOR_LOG"), "w"))
local function say(record)
  log:write(vim.fn.json_encode(record), "\n")
  log:flush()
end

local published = 0
local publish = vim.lsp.handlers["textDocument/publishDiagnostics"]
vim.lsp.handlers["textDocument/publishDiagnostics"] = function(...)
  publish(...)
  published = published + 1
end

-- The text as Neovim sends it to the server.
local function text_of(buffer)
  local ending = vim.bo[buffer].fileformat == "dos" and "\r\n" or "\n"
  local text = table.concat(vim.api.nvim_buf_get_lines(buffer, 0, -1, true), ending)
  if vim.bo[buffer].eol then text = text .. ending end
  return text
end

local function told(buffer)
  local diagnostics = vim.diagnostic.get(buffer)
  table.sort(diagnostics, function(one, two) return one.lnum < two.lnum end)
  local out = {}
  for _, diagnostic in ipairs(diagnostics) do
    table.insert(out, { diagnostic.lnum, diagnostic.user_data.lsp.code or vim.NIL })
  end
  return out
end

local function run()
  local buffer = vim.api.nvim_get_current_buf()
  local client
  vim.wait(10000, function()
    client = select(2, next(vim.lsp.buf_get_clients(buffer)))
    return client ~= nil and client.initialized
  end, 50)
  if client == nil then return say({ failed = "no client attached" }) end
  vim.wait(10000, function() return published > 0 end, 20)
  for _ = 1, 30 do
    local params = {
      textDocument = vim.lsp.util.make_text_document_params(),
      range = { start = { line = 0, character = 0 },
                ["end"] = { line = vim.api.nvim_buf_line_count(buffer), character = 0 } },
      context = { diagnostics = {} },
    }
    local answers = vim.lsp.buf_request_sync(buffer, "textDocument/codeAction", params, 5000)
    local _, actions = next(answers or {})
    local chosen
    for _, action in ipairs(actions and actions.result or {}) do
      if action.isPreferred then chosen = chosen or action end
    end
    if not chosen then break end
    local before, was = published, text_of(buffer)
    vim.lsp.util.apply_workspace_edit(chosen.edit, client.offset_encoding)
    -- A fix that Neovim makes only when it saves (the last line end of a
    -- file read without one) leaves the text as it was.
    if text_of(buffer) == was then break end
    vim.wait(10000, function() return published > before end, 20)
    vim.wait(100)
    say({ fix = chosen.title, text = text_of(buffer), told = told(buffer) })
  end
  -- As the diagnostic on the file on disk says, for what Neovim hides.
  for _, diagnostic in ipairs(vim.diagnostic.get(buffer)) do
    if diagnostic.message:find(":set nobomb", 1, true) then vim.cmd("set nobomb") end
    if diagnostic.message:find(":set fileformat=dos", 1, true) then
      vim.cmd("set fileformat=dos")
    end
  end
  local before = published
  vim.cmd("write")
  vim.wait(10000, function() return published > before end, 20)
  vim.wait(100)
  say({ saved = true, told = told(buffer) })
  say({ passed = true })
  vim.cmd("qall!")
end

local ok, error = pcall(run)
if not ok then
  say({ failed = tostring(error) })
  vim.cmd("cquit 1")
end
