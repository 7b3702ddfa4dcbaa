;;; Emacs with eglot, in batch, with the README's configuration: takes the
;;; preferred quick fix of the whole map until none is offered, then
;;; saves. Each step's title, the buffer's text as eglot sends it and the
;;; diagnostics it then shows are lines of the log that
;;; TELMCKSUM_EDITOR_LOG names, as JSON; the last is {"passed": true} or
;;; {"failed": reason}.
(load (expand-file-name "emacs_common.el" (file-name-directory load-file-name)) nil t)
(require 'json)
(defun telm-say (record)
  (with-temp-buffer
    (insert (json-encode record) "\n")
    (let ((coding-system-for-write 'utf-8-unix))
      (append-to-file (point-min) (point-max) telm-test-log))))
(defun telm-told ()
  "Each diagnostic's line (from 0) and code, in the order of their lines."
  (let ((told (mapcar (lambda (diagnostic)
                        (let ((text (flymake-diagnostic-text diagnostic)))
                          (list (1- (line-number-at-pos (flymake-diagnostic-beg diagnostic)))
                                (if (string-match "\\[\\([a-z0-9_]+\\)\\]" text)
                                    (match-string 1 text)
                                  :null))))
                      (flymake-diagnostics))))
    (vconcat (mapcar #'vconcat (sort told (lambda (one two) (< (car one) (car two))))))))

(defvar telm-published 0)
(advice-add 'eglot-handle-notification :after
            (lambda (_server method &rest _)
              (when (eq method 'textDocument/publishDiagnostics)
                (setq telm-published (1+ telm-published)))))

(condition-case failure
    (progn
      (find-file (getenv "TELMCKSUM_EDITOR_MAP"))
      (run-hooks 'post-command-hook)
      (unless (telm-wait (lambda () (eglot-current-server)))
        (error "no server"))
      (telm-wait (lambda () (> telm-published 0)))
      (cl-loop repeat 30 do
               ;; As eglot's own requests do: the changes waiting go first.
               (eglot--signal-textDocument/didChange)
               (let* ((actions (jsonrpc-request
                                (eglot-current-server) :textDocument/codeAction
                                (list :textDocument (eglot--TextDocumentIdentifier)
                                      :range (list :start (list :line 0 :character 0)
                                                   :end (eglot--pos-to-lsp-position
                                                         (point-max)))
                                      :context (list :diagnostics []))))
                      (chosen (cl-find-if (lambda (action)
                                            (eq (plist-get action :isPreferred) t))
                                          actions))
                      (before telm-published)
                      (was (buffer-substring-no-properties (point-min) (point-max))))
                 (unless chosen (cl-return))
                 (eglot--apply-workspace-edit (plist-get chosen :edit))
                 (when (equal was (buffer-substring-no-properties (point-min) (point-max)))
                   (cl-return))
                 (eglot--signal-textDocument/didChange)
                 (telm-wait (lambda () (> telm-published before)))
                 (accept-process-output nil 0.1)
                 (telm-say (list (cons 'fix (plist-get chosen :title))
                                 (cons 'text (buffer-substring-no-properties
                                              (point-min) (point-max)))
                                 (cons 'told (telm-told))))))
      ;; As the diagnostic on the file on disk says, for what Emacs hides.
      (dolist (diagnostic (flymake-diagnostics))
        (let ((text (flymake-diagnostic-text diagnostic)))
          (when (string-match-p "C-x RET f dos RET" text)
            (set-buffer-file-coding-system 'dos))
          (when (string-match-p "C-x RET f utf-8 RET" text)
            (set-buffer-file-coding-system 'utf-8))))
      (let ((before telm-published))
        (save-buffer)
        (telm-wait (lambda () (> telm-published before)))
        (accept-process-output nil 0.1))
      (telm-say (list (cons 'saved t) (cons 'told (telm-told))))
      (telm-say '((passed . t)))
      (kill-emacs 0))
  (error (telm-say (list (cons 'failed (format "%S" failure))))
         (kill-emacs 1)))
